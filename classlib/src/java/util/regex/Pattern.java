package java.util.regex;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.Map;
import java.util.function.Predicate;

/**
 * A compiled regular expression. The pattern text is parsed once into a chain of nodes (see
 * Node); a Matcher runs the chain over a text by backtracking.
 */
public final class Pattern implements java.io.Serializable {
  private static final long serialVersionUID = 5073258162644648461L;

  public static final int UNIX_LINES = 0x01;
  public static final int CASE_INSENSITIVE = 0x02;
  public static final int COMMENTS = 0x04;
  public static final int MULTILINE = 0x08;
  public static final int LITERAL = 0x10;
  public static final int DOTALL = 0x20;
  public static final int UNICODE_CASE = 0x40;
  public static final int CANON_EQ = 0x80;
  public static final int UNICODE_CHARACTER_CLASS = 0x100;

  static final int GREEDY = 0;
  static final int LAZY = 1;
  static final int POSSESSIVE = 2;
  private static final int UNBOUNDED = Integer.MAX_VALUE;

  private final String pattern;
  private final int flags;
  transient Node root;
  transient int groupCount;
  transient int localCount;
  transient Map<String, Integer> groupNames;
  transient int minLength;
  transient boolean anchoredStart;

  // Parser state, used while compiling only.
  private transient int pos;
  private transient int curFlags;
  private transient Piece prefix; // the text of \\Q..\\E before its last character

  private Pattern(String regex, int f) {
    if ((f & ~0x1FF) != 0) {
      throw new IllegalArgumentException("Unknown flag 0x" + Integer.toHexString(f));
    }
    if ((f & UNICODE_CHARACTER_CLASS) != 0) {
      f |= UNICODE_CASE; // Unicode classes fold case by Unicode too
    }
    pattern = regex;
    flags = f;
    curFlags = f;
    groupNames = new HashMap<String, Integer>();
    Piece body;
    if ((f & LITERAL) != 0) {
      body = literal(regex);
    } else {
      pos = 0;
      body = expression();
      if (pos < regex.length()) {
        if (regex.charAt(pos) == ')') {
          throw error("Unmatched closing ')'", pos - 1);
        }
        throw error("Unexpected internal error", pos);
      }
    }
    Node accept = new Node.AcceptNode();
    root = link(body, accept);
    minLength = body.minLength;
    // A pattern that begins with ^ or \\A outside any group is tried at the start only.
    anchoredStart = (f & LITERAL) == 0 && (f & MULTILINE) == 0 && root instanceof Node.AnchorNode
        && ((Node.AnchorNode) root).kind == Node.AnchorNode.BEGIN
        && (regex.startsWith("^") || regex.startsWith("\\A"));
  }

  public static Pattern compile(String regex) {
    return new Pattern(regex, 0);
  }

  public static Pattern compile(String regex, int flags) {
    return new Pattern(regex, flags);
  }

  public String pattern() {
    return pattern;
  }

  @Override
  public String toString() {
    return pattern;
  }

  public int flags() {
    return flags;
  }

  public Matcher matcher(CharSequence input) {
    return new Matcher(this, input);
  }

  public static boolean matches(String regex, CharSequence input) {
    return compile(regex).matcher(input).matches();
  }

  public Predicate<String> asPredicate() {
    return new Predicate<String>() {
      public boolean test(String s) {
        return matcher(s).find();
      }
    };
  }

  public String[] split(CharSequence input) {
    return split(input, 0);
  }

  public String[] split(CharSequence input, int limit) {
    ArrayList<String> parts = new ArrayList<String>();
    Matcher m = matcher(input);
    int index = 0;
    boolean limited = limit > 0;
    while (m.find()) {
      if (limited && parts.size() >= limit - 1) {
        break;
      }
      if (m.end() == 0) {
        continue; // a zero-width match at the start makes no leading empty string
      }
      parts.add(input.subSequence(index, m.start()).toString());
      index = m.end();
    }
    if (index == 0) {
      return new String[] {input.toString()};
    }
    parts.add(input.subSequence(index, input.length()).toString());
    int size = parts.size();
    if (limit == 0) {
      while (size > 0 && parts.get(size - 1).isEmpty()) {
        size--;
      }
    }
    String[] result = new String[size];
    for (int k = 0; k < size; k++) {
      result[k] = parts.get(k);
    }
    return result;
  }

  public static String quote(String s) {
    if (s.indexOf("\\E") < 0) {
      return "\\Q" + s + "\\E";
    }
    StringBuilder sb = new StringBuilder("\\Q");
    int at = 0;
    int e;
    while ((e = s.indexOf("\\E", at)) >= 0) {
      sb.append(s, at, e).append("\\E\\\\E\\Q");
      at = e + 2;
    }
    return sb.append(s, at, s.length()).append("\\E").toString();
  }

  // ---- The parser. A Piece is a chain of nodes from head to tail, whose tail.next is open.

  private static final class Piece {
    Node head;
    Node tail;
    int minLength;
    int maxLength; // UNBOUNDED when not bounded
    boolean choice; // holds an alternation or a repetition of varying count

    Piece(Node head, Node tail, int minLength, int maxLength) {
      this.head = head;
      this.tail = tail;
      this.minLength = minLength;
      this.maxLength = maxLength;
    }
  }

  private static Node link(Piece p, Node after) {
    if (p.head == null) {
      return after;
    }
    p.tail.next = after;
    return p.head;
  }

  private static int add(int a, int b) {
    return a == UNBOUNDED || b == UNBOUNDED || a + b < 0 ? UNBOUNDED : a + b;
  }

  private PatternSyntaxException error(String desc, int index) {
    return new PatternSyntaxException(desc, pattern, index);
  }

  private boolean has(int f) {
    return (curFlags & f) != 0;
  }

  private Piece literal(String s) {
    Piece seq = new Piece(null, null, 0, 0);
    for (int i = 0; i < s.length();) {
      int c = s.codePointAt(i);
      i += Character.charCount(c);
      append(seq, charPiece(literalPredicate(c), c));
    }
    return seq;
  }

  private static void append(Piece seq, Piece p) {
    if (p.head != null) {
      if (seq.head == null) {
        seq.head = p.head;
      } else {
        seq.tail.next = p.head;
      }
      seq.tail = p.tail;
    }
    seq.minLength = add(seq.minLength, p.minLength);
    seq.maxLength = add(seq.maxLength, p.maxLength);
    seq.choice |= p.choice;
  }

  private static Piece charPiece(CharPredicate pred, int width) {
    Node n = new Node.CharNode(pred);
    int len = width > 0xFFFF ? 2 : 1;
    return new Piece(n, n, 1, len == 2 ? 2 : (width < 0 ? 2 : 1));
  }

  private CharPredicate literalPredicate(int c) {
    if (has(CASE_INSENSITIVE)) {
      return CharPredicate.caselessSingle(c, has(UNICODE_CASE));
    }
    return CharPredicate.single(c);
  }

  private int peek() {
    skipComments();
    return pos < pattern.length() ? pattern.codePointAt(pos) : -1;
  }

  private int read() {
    int c = peek();
    if (c >= 0) {
      pos += Character.charCount(c);
    }
    return c;
  }

  private void skipComments() {
    if (!has(COMMENTS)) {
      return;
    }
    while (pos < pattern.length()) {
      char c = pattern.charAt(pos);
      if (c == ' ' || (c >= '\t' && c <= '\r')) {
        pos++;
      } else if (c == '#') {
        while (pos < pattern.length() && !Node.isLineTerminator(pattern.charAt(pos), has(UNIX_LINES))) {
          pos++;
        }
      } else {
        break;
      }
    }
  }

  /** Alternatives up to a ')' or the end. */
  private Piece expression() {
    ArrayList<Piece> alternatives = new ArrayList<Piece>();
    while (true) {
      alternatives.add(sequence());
      if (peek() != '|') {
        break;
      }
      read();
    }
    if (alternatives.size() == 1) {
      return alternatives.get(0);
    }
    Node join = new Node();
    Node[] heads = new Node[alternatives.size()];
    int min = UNBOUNDED;
    int max = 0;
    for (int k = 0; k < heads.length; k++) {
      Piece a = alternatives.get(k);
      heads[k] = link(a, join);
      min = Math.min(min, a.minLength);
      max = Math.max(max, a.maxLength);
    }
    Piece branch = new Piece(new Node.BranchNode(heads), join, min, max);
    branch.choice = true;
    return branch;
  }

  private Piece sequence() {
    Piece seq = new Piece(null, null, 0, 0);
    while (true) {
      int c = peek();
      if (c < 0 || c == '|' || c == ')') {
        return seq;
      }
      Piece atom = atom();
      if (atom == null) {
        continue;
      }
      if (prefix != null) {
        append(seq, prefix);
        prefix = null;
      }
      Piece q = quantified(atom);
      while (q != atom && peek() == '{') {
        quantified(new Piece(null, null, 0, 0)); // a counted repetition after a quantifier: no effect
      }
      append(seq, q);
    }
  }

  private Piece quantified(Piece atom) {
    int c = peek();
    int start = pos;
    int min;
    int max;
    if (c == '*') {
      read();
      min = 0;
      max = UNBOUNDED;
    } else if (c == '+') {
      read();
      min = 1;
      max = UNBOUNDED;
    } else if (c == '?') {
      read();
      min = 0;
      max = 1;
    } else if (c == '{') {
      read();
      int d = peek();
      if (d < '0' || d > '9') {
        throw error("Illegal repetition", pos);
      }
      min = number(start);
      max = min;
      if (peek() == ',') {
        read();
        int e = peek();
        if (e != '}' && (e < '0' || e > '9')) {
          throw error("Unclosed counted closure", pos);
        }
        max = e == '}' ? UNBOUNDED : number(start);
      }
      if (peek() != '}') {
        throw error("Unclosed counted closure", pos);
      }
      read();
      if (max < min) {
        throw error("Illegal repetition range", pos - 1);
      }
    } else {
      return atom;
    }
    int type = GREEDY;
    if (peek() == '?') {
      read();
      type = LAZY;
    } else if (peek() == '+') {
      read();
      type = POSSESSIVE;
    }
    int minLength = atom.minLength == 0 || min == 0 ? 0 : mul(atom.minLength, min);
    int maxLength = max == 0 ? 0 : max == UNBOUNDED ? UNBOUNDED : mul(atom.maxLength, max);
    if (atom.head == atom.tail && atom.head instanceof Node.CharNode) {
      Node n = new Node.CharLoop(((Node.CharNode) atom.head).pred, min, max, type, -1);
      return varying(new Piece(n, n, minLength, maxLength), min != max);
    }
    int group = -1;
    Node inner = atom.head;
    if (inner instanceof Node.GroupHead && atom.tail instanceof Node.GroupTail) {
      group = ((Node.GroupTail) atom.tail).group;
      inner = inner.next;
    }
    CharPredicate single = singleCodePoint(inner, group >= 0 ? atom.tail : null);
    if (single != null && max > 1) {
      Node n = new Node.CharLoop(single, min, max, type, group);
      return varying(new Piece(n, n, minLength, maxLength), min != max);
    }
    Node.LoopNode loop = new Node.LoopNode(min, max, type == LAZY, localCount++, localCount++);
    loop.emptyBody = atom.maxLength == 0 && !atom.choice && max > 1 && type != POSSESSIVE;
    loop.body = link(atom, new Node.LoopTail(loop));
    if (type == POSSESSIVE) {
      int slot = localCount++;
      loop.next = new Node.TailNode(slot, false);
      Node n = new Node.AtomicNode(loop, slot);
      return varying(new Piece(n, n, minLength, maxLength), atom.choice || min != max);
    }
    return varying(new Piece(loop, loop, minLength, maxLength), atom.choice || min != max);
  }

  /**
   * The set of code points when the chain from n to end is one code point from a set, or an
   * alternation of such, with end the node after it (the group's tail, or null when open).
   */
  private static CharPredicate singleCodePoint(Node n, Node end) {
    if (n instanceof Node.CharNode && n.next == end) {
      return ((Node.CharNode) n).pred;
    }
    if (n instanceof Node.BranchNode && n.next == null) {
      CharPredicate all = null;
      for (Node a : ((Node.BranchNode) n).alternatives) {
        if (!(a instanceof Node.CharNode) || a.next == null || a.next.getClass() != Node.class) {
          return null;
        }
        if (a.next.next != end) {
          return null;
        }
        all = CharPredicate.union(all, ((Node.CharNode) a).pred);
      }
      return all;
    }
    return null;
  }

  private static Piece varying(Piece p, boolean choice) {
    p.choice = choice;
    return p;
  }

  private static int mul(int a, int b) {
    if (a == UNBOUNDED || b == UNBOUNDED) {
      return UNBOUNDED;
    }
    long r = (long) a * b;
    return r >= UNBOUNDED ? UNBOUNDED : (int) r;
  }

  private int number(int start) {
    long n = 0;
    int c;
    boolean any = false;
    while ((c = peek()) >= '0' && c <= '9') {
      read();
      n = n * 10 + (c - '0');
      any = true;
      if (n > Integer.MAX_VALUE) {
        throw error("Illegal repetition range", pos - 1);
      }
    }
    if (!any) {
      throw error("Illegal repetition", start);
    }
    return (int) n;
  }

  /** One atom, or null for a construct that adds nothing (flags, an empty \Q\E). */
  private Piece atom() {
    int start = pos;
    int c = read();
    switch (c) {
      case '(':
        return group(start);
      case '[': {
        CharPredicate p = characterClass(start);
        return charPiece(p, -1);
      }
      case '.': {
        final boolean all = has(DOTALL);
        final boolean unix = has(UNIX_LINES);
        return charPiece(new CharPredicate() {
          boolean is(int ch) {
            return all || !Node.isLineTerminator(ch, unix);
          }
        }, -1);
      }
      case '^': {
        Node n = new Node.AnchorNode(has(MULTILINE) ? Node.AnchorNode.CARET : Node.AnchorNode.BEGIN, has(UNIX_LINES));
        return new Piece(n, n, 0, 0);
      }
      case '$': {
        Node n = new Node.AnchorNode(has(MULTILINE) ? Node.AnchorNode.DOLLAR_MULTI : Node.AnchorNode.DOLLAR,
                                has(UNIX_LINES));
        return new Piece(n, n, 0, 0);
      }
      case '*':
      case '+':
      case '?':
        throw error("Dangling meta character '" + (char) c + "'", start);
      case '{':
        pos = start; // a counted repetition of nothing
        return quantified(new Piece(null, null, 0, 0));
      case '\\':
        return escapeAtom(start);
      default:
        return charPiece(literalPredicate(c), c);
    }
  }

  private Piece escapeAtom(int start) {
    if (pos >= pattern.length()) {
      throw error("Unexpected internal error", pos);
    }
    int c = pattern.codePointAt(pos);
    Node n;
    switch (c) {
      case 'A':
        n = new Node.AnchorNode(Node.AnchorNode.BEGIN, false);
        break;
      case 'z':
        n = new Node.AnchorNode(Node.AnchorNode.END, false);
        break;
      case 'Z':
        n = new Node.AnchorNode(Node.AnchorNode.DOLLAR, has(UNIX_LINES));
        break;
      case 'b':
        n = new Node.AnchorNode(Node.AnchorNode.BOUND, has(UNICODE_CHARACTER_CLASS));
        break;
      case 'B':
        n = new Node.AnchorNode(Node.AnchorNode.NOT_BOUND, has(UNICODE_CHARACTER_CLASS));
        break;
      case 'G':
        n = new Node.AnchorNode(Node.AnchorNode.LAST_MATCH, false);
        break;
      case 'R': {
        pos++;
        Node r = new Node.LineBreakNode();
        return new Piece(r, r, 1, 2);
      }
      case 'Q': {
        pos++;
        int end = pattern.indexOf("\\E", pos);
        String text = pattern.substring(pos, end < 0 ? pattern.length() : end);
        pos = end < 0 ? pattern.length() : end + 2;
        if (text.isEmpty()) {
          return null;
        }
        int lastStart = text.offsetByCodePoints(text.length(), -1);
        prefix = literal(text.substring(0, lastStart));
        return literal(text.substring(lastStart));
      }
      case 'k': {
        pos++;
        if (pos >= pattern.length() || pattern.charAt(pos) != '<') {
          throw error("\\k is not followed by '<' for named capturing group", pos);
        }
        pos++;
        String name = groupName();
        Integer g = groupNames.get(name);
        if (g == null) {
          throw error("named capturing group <" + name + "> does not exist", pos - 1);
        }
        Node b = new Node.BackRefNode(g, has(CASE_INSENSITIVE), has(UNICODE_CASE));
        return new Piece(b, b, 0, UNBOUNDED);
      }
      default:
        if (c >= '1' && c <= '9') {
          pos++;
          int g = c - '0';
          while (pos < pattern.length()) {
            char d = pattern.charAt(pos);
            if (d < '0' || d > '9') {
              break;
            }
            int wider = g * 10 + (d - '0');
            if (wider > groupCount) {
              break;
            }
            g = wider;
            pos++;
          }
          Node b = new Node.BackRefNode(g, has(CASE_INSENSITIVE), has(UNICODE_CASE));
          return new Piece(b, b, 0, UNBOUNDED);
        }
        return charPiece(escapeInClass(false), -1);
    }
    pos++;
    return new Piece(n, n, 0, 0);
  }

  private String groupName() {
    int begin = pos;
    if (pos >= pattern.length() || !isAsciiLetter(pattern.charAt(pos))) {
      throw error("capturing group name does not start with a Latin letter", pos);
    }
    while (pos < pattern.length()
           && (isAsciiLetter(pattern.charAt(pos)) || Character.isDigit(pattern.charAt(pos))
               && pattern.charAt(pos) < 128)) {
      pos++;
    }
    if (pos >= pattern.length() || pattern.charAt(pos) != '>') {
      throw error("named capturing group is missing trailing '>'", pos);
    }
    String name = pattern.substring(begin, pos);
    pos++;
    return name;
  }

  private static boolean isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }

  private Piece group(int start) {
    int saveFlags = curFlags;
    Piece result;
    if (pos < pattern.length() && pattern.charAt(pos) == '?') {
      pos++;
      int kind = pos < pattern.length() ? pattern.charAt(pos) : -1;
      if (kind == '$' || kind == '@') {
        throw error("Unknown group type", pos);
      } else if (kind == ':') {
        pos++;
        result = expression();
      } else if (kind == '=' || kind == '!') {
        pos++;
        Piece body = expression();
        Node n = new Node.LookaheadNode(link(body, new Node.TailNode(localCount++, false)), kind == '!');
        result = new Piece(n, n, 0, 0);
      } else if (kind == '>') {
        pos++;
        int slot = localCount++;
        Piece body = expression();
        Node n = new Node.AtomicNode(link(body, new Node.TailNode(slot, false)), slot);
        result = varying(new Piece(n, n, body.minLength, body.maxLength), body.choice);
      } else if (kind == '<') {
        pos++;
        int k = pos < pattern.length() ? pattern.charAt(pos) : -1;
        if (k == '=' || k == '!') {
          pos++;
          int slot = localCount++;
          Piece body = expression();
          if (body.maxLength == UNBOUNDED) {
            throw error("Look-behind group does not have an obvious maximum length", pos);
          }
          Node n = new Node.LookbehindNode(link(body, new Node.TailNode(slot, true)), k == '!',
                                      body.minLength, body.maxLength, slot);
          result = new Piece(n, n, 0, 0);
        } else {
          String name = groupName();
          if (groupNames.containsKey(name)) {
            throw error("Named capturing group <" + name + "> is already defined", pos - 1);
          }
          int g = ++groupCount;
          groupNames.put(name, g);
          result = capture(g);
        }
      } else {
        boolean on = true;
        int f = curFlags;
        while (true) {
          if (pos >= pattern.length()) {
            throw error("Unknown inline modifier", pos);
          }
          char m = pattern.charAt(pos++);
          int bit;
          switch (m) {
            case 'i':
              bit = CASE_INSENSITIVE;
              break;
            case 'm':
              bit = MULTILINE;
              break;
            case 's':
              bit = DOTALL;
              break;
            case 'd':
              bit = UNIX_LINES;
              break;
            case 'u':
              bit = UNICODE_CASE;
              break;
            case 'x':
              bit = COMMENTS;
              break;
            case 'c':
              bit = CANON_EQ;
              break;
            case 'U':
              bit = UNICODE_CHARACTER_CLASS | UNICODE_CASE;
              break;
            case '-':
              if (!on) {
                throw error("Unknown inline modifier", pos - 1);
              }
              on = false;
              continue;
            case ')':
              curFlags = f;
              return null; // the flags hold to the end of the enclosing group
            case ':':
              curFlags = f;
              result = expression();
              if (read() != ')') {
                throw error("Unclosed group", pattern.length());
              }
              curFlags = saveFlags;
              return result;
            default:
              throw error("Unknown inline modifier", pos - 1);
          }
          f = on ? f | bit : f & ~bit;
        }
      }
    } else {
      result = capture(++groupCount);
    }
    if (read() != ')') {
      throw error("Unclosed group", pattern.length());
    }
    curFlags = saveFlags;
    return result;
  }

  private Piece capture(int g) {
    int slot = localCount++;
    Piece body = expression();
    Node.GroupHead head = new Node.GroupHead(slot);
    Node.GroupTail tail = new Node.GroupTail(slot, g);
    head.next = link(body, tail);
    return varying(new Piece(head, tail, body.minLength, body.maxLength), body.choice);
  }

  /** [...] after its opening bracket: unions, ranges, nested classes and && intersections. */
  private CharPredicate characterClass(int start) {
    boolean negate = false;
    if (peek() == '^') {
      read();
      negate = true;
    }
    CharPredicate done = null; // the operands before the last &&
    boolean intersecting = false;
    CharPredicate current = null;
    boolean first = true;
    while (true) {
      int c = peek();
      if (c < 0) {
        throw error("Unclosed character class", pattern.length() - 1);
      }
      if (c == ']' && !first) {
        read();
        break;
      }
      first = false;
      if (c == '[') {
        int at = pos;
        read();
        current = CharPredicate.union(current, characterClass(at));
        continue;
      }
      if (c == '&' && pos + 1 < pattern.length() && pattern.charAt(pos + 1) == '&') {
        pos += 2;
        if (intersecting) {
          done = current == null ? done : CharPredicate.intersect(done, current);
        } else {
          done = current;
          intersecting = true;
        }
        current = null;
        continue;
      }
      CharPredicate single;
      int low;
      if (c == '\\' && pos + 1 < pattern.length() && pattern.charAt(pos + 1) == 'Q') {
        int end = pattern.indexOf("\\E", pos + 2);
        String text = pattern.substring(pos + 2, end < 0 ? pattern.length() : end);
        pos = end < 0 ? pattern.length() : end + 2;
        for (int k = 0; k < text.length();) {
          int q = text.codePointAt(k);
          k += Character.charCount(q);
          current = CharPredicate.union(current, literalPredicate(q));
        }
        continue;
      }
      read();
      if (c == '\\') {
        int at = pos;
        int e = pattern.codePointAt(pos < pattern.length() ? pos : pos - 1);
        if (pos < pattern.length() && (CharPredicate.predefined((char) e, false) != null || e == 'p' || e == 'P')) {
          current = CharPredicate.union(current, escapeInClass(true));
          continue;
        }
        pos = at;
        low = escapeChar(true);
      } else {
        low = c;
      }
      if (peek() == '-') {
        int dash = pos;
        read();
        int h = peek();
        if (h == '[' || h == ']' || h < 0) {
          pos = dash; // a trailing '-' is literal
          single = null;
        } else {
          read();
          int high = h == '\\' ? escapeChar(true) : h;
          if (high < low) {
            throw error("Illegal character range", pos - 1);
          }
          single = CharPredicate.range(low, high);
        }
      } else {
        single = null;
      }
      if (single == null) {
        single = has(CASE_INSENSITIVE) ? CharPredicate.caselessSingle(low, has(UNICODE_CASE))
            : CharPredicate.single(low);
      } else if (has(CASE_INSENSITIVE)) {
        single = CharPredicate.caseless(single, has(UNICODE_CASE));
      }
      current = CharPredicate.union(current, single);
    }
    CharPredicate result;
    if (intersecting) {
      result = current == null ? done : CharPredicate.intersect(done, current);
    } else {
      result = current;
    }
    if (result == null) {
      result = CharPredicate.none();
    }
    return negate ? CharPredicate.not(result) : result;
  }

  /** After a backslash: a class escape (\d, \p{..}) or a single character. */
  private CharPredicate escapeInClass(boolean inClass) {
    int at = pos;
    if (pos >= pattern.length()) {
      throw error("Unexpected internal error", pos);
    }
    char c = pattern.charAt(pos);
    CharPredicate p = CharPredicate.predefined(c, has(UNICODE_CHARACTER_CLASS));
    if (p != null) {
      pos++;
      return p;
    }
    if (c == 'p' || c == 'P') {
      pos++;
      String name;
      if (pos < pattern.length() && pattern.charAt(pos) == '{') {
        int close = pattern.indexOf('}', pos);
        if (close < 0) {
          throw error("Unclosed character family", pattern.length());
        }
        name = pattern.substring(pos + 1, close);
        pos = close + 1;
      } else {
        if (pos >= pattern.length()) {
          throw error("Illegal character family", pos);
        }
        name = pattern.substring(pos, pos + 1);
        pos++;
      }
      CharPredicate prop = family(name);
      return c == 'P' ? CharPredicate.not(prop) : prop;
    }
    pos = at;
    int ch = escapeChar(inClass);
    return literalPredicate(ch);
  }

  /**
   * The class a \\p{name} names: name=value (script, block, general category), In and a
   * block, Is and a binary property, category, Character class or script, or a category, POSIX
   * or Character class alone. Under CASE_INSENSITIVE the case classes take both cases.
   */
  private CharPredicate family(String name) {
    if (name.isEmpty()) {
      throw error("Empty character family", pos - 1);
    }
    boolean unicode = has(UNICODE_CHARACTER_CLASS);
    CharPredicate prop = null;
    String key = name;
    int equals = name.indexOf('=');
    if (equals >= 0) {
      String kind = name.substring(0, equals);
      String value = name.substring(equals + 1);
      try {
        switch (kind.toLowerCase()) {
          case "sc":
          case "script":
            prop = UnicodeClasses.script(Character.UnicodeScript.forName(value));
            break;
          case "blk":
          case "block":
            prop = UnicodeClasses.block(Character.UnicodeBlock.forName(value));
            break;
          case "gc":
          case "general_category":
            prop = UnicodeClasses.category(value);
            break;
          default:
            break;
        }
      } catch (IllegalArgumentException e) {
        prop = null;
      }
      if (prop == null) {
        throw error("Unknown Unicode property {name=<" + kind + ">, value=<" + value + ">}",
            pos - 1);
      }
      key = value;
    } else if (name.startsWith("In")) {
      try {
        prop = UnicodeClasses.block(Character.UnicodeBlock.forName(name.substring(2)));
      } catch (IllegalArgumentException e) {
        prop = null;
      }
    } else if (name.startsWith("Is")) {
      key = name.substring(2);
      prop = UnicodeClasses.binary(key);
      if (prop == null) {
        prop = UnicodeClasses.posix(key);
      }
      if (prop == null) {
        prop = named(key, false);
      }
      if (prop == null && !key.isEmpty()) {
        try {
          prop = UnicodeClasses.script(Character.UnicodeScript.forName(key));
        } catch (IllegalArgumentException e) {
          prop = null;
        }
      }
    } else {
      if (unicode) {
        prop = UnicodeClasses.posix(name);
      }
      if (prop == null) {
        prop = named(name, unicode);
      }
    }
    if (prop == null) {
      throw error("Unknown character property name {" + name + "}", pos - 1);
    }
    if (has(CASE_INSENSITIVE) && isCaseClass(key)) {
      // The US-ASCII Lower and Upper fold US-ASCII only, as java's do, whatever UNICODE_CASE.
      boolean ascii = !unicode && equals < 0 && (name.equals("Lower") || name.equals("Upper"));
      prop = CharPredicate.caseless(prop, has(UNICODE_CASE) && !ascii);
    }
    return prop;
  }

  /** The classes whose members CASE_INSENSITIVE widens to the other case. */
  private static boolean isCaseClass(String key) {
    switch (key) {
      case "Lu":
      case "Ll":
      case "Lt":
      case "Lower":
      case "Upper":
      case "javaLowerCase":
      case "javaUpperCase":
      case "javaTitleCase":
        return true;
      default:
        String upper = key.toUpperCase();
        return upper.equals("LOWERCASE") || upper.equals("UPPERCASE")
            || upper.equals("TITLECASE") || upper.equals("LOWER") || upper.equals("UPPER");
    }
  }

  /** A category, a POSIX class (US-ASCII), L1, all or a java.lang.Character class. */
  private static CharPredicate named(String name, boolean unicode) {
    CharPredicate prop = UnicodeClasses.category(name);
    if (prop == null) {
      prop = CharPredicate.property(name);
    }
    if (prop == null) {
      prop = UnicodeClasses.javaClass(name);
    }
    if (prop == null && name.equals("L1")) {
      prop = CharPredicate.range(0, 0xff);
    }
    if (prop == null && name.equals("all")) {
      prop = CharPredicate.range(0, Character.MAX_CODE_POINT);
    }
    return prop;
  }

  /** After a backslash: one character (\t, \x41, \u0041, \0101, \cA, or a non-letter). */
  private int escapeChar(boolean inClass) {
    int at = pos;
    if (pos >= pattern.length()) {
      throw error("Unexpected internal error", pos);
    }
    int c = pattern.codePointAt(pos);
    pos += Character.charCount(c);
    switch (c) {
      case 't':
        return '\t';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 'f':
        return '\f';
      case 'a':
        return 7;
      case 'e':
        return 27;
      case '0': {
        int v = 0;
        int digits = 0;
        while (digits < 3 && pos < pattern.length() && pattern.charAt(pos) >= '0'
               && pattern.charAt(pos) <= '7') {
          int w = v * 8 + (pattern.charAt(pos) - '0');
          if (w > 0377) {
            break;
          }
          v = w;
          pos++;
          digits++;
        }
        if (digits == 0) {
          throw error("Illegal octal escape sequence", pos);
        }
        return v;
      }
      case 'x': {
        if (pos < pattern.length() && pattern.charAt(pos) == '{') {
          int close = pattern.indexOf('}', pos);
          long v = 0;
          if (close < 0 || close == pos + 1) {
            throw error("Unclosed hexadecimal escape sequence", pos);
          }
          for (int k = pos + 1; k < close; k++) {
            int d = Character.digit(pattern.charAt(k), 16);
            if (d < 0) {
              throw error("Illegal hexadecimal escape sequence", k);
            }
            v = v * 16 + d;
            if (v > Character.MAX_CODE_POINT) {
              throw error("Hexadecimal codepoint is too big", k);
            }
          }
          pos = close + 1;
          return (int) v;
        }
        return hex(2);
      }
      case 'u':
        return hex(4);
      case 'c':
        if (pos >= pattern.length()) {
          throw error("Illegal control escape sequence", pos - 1);
        }
        return pattern.charAt(pos++) ^ 64;
      default:
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
          throw error("Illegal/unsupported escape sequence", pos - 1);
        }
        return c;
    }
  }

  private int hex(int n) {
    int v = 0;
    for (int k = 0; k < n; k++) {
      int d = pos < pattern.length() ? Character.digit(pattern.charAt(pos), 16) : -1;
      if (d < 0) {
        throw error(n == 2 ? "Illegal hexadecimal escape sequence" : "Illegal Unicode escape sequence",
                    pos);
      }
      v = v * 16 + d;
      pos++;
    }
    return v;
  }

  /** The pieces of split(input), as a stream. */
  public java.util.stream.Stream<String> splitAsStream(CharSequence input) {
    return java.util.Arrays.stream(split(input));
  }
}
