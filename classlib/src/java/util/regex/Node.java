package java.util.regex;

/**
 * One step of a compiled pattern. Each node matches its own part at index i of the text and then
 * asks its successor (next) to match the rest, so that a failure anywhere returns to the most
 * recent choice, which tries its next alternative.
 */
class Node {
  Node next;

  boolean match(Matcher m, int i, CharSequence s) {
    return next.match(m, i, s);
  }

  /** The code point at i, reading no further than limit. */
  static int codePointAt(CharSequence s, int i, int limit) {
    char c = s.charAt(i);
    if (Character.isHighSurrogate(c) && i + 1 < limit) {
      char d = s.charAt(i + 1);
      if (Character.isLowSurrogate(d)) {
        return Character.toCodePoint(c, d);
      }
    }
    return c;
  }

  static boolean isLineTerminator(int c, boolean unixLines) {
    if (unixLines) {
      return c == '\n';
    }
    return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
  }

  static boolean isWord(int c, boolean unicode) {
    if (unicode) {
      return UnicodeClasses.isWord(c);
    }
    return c == '_' || Character.isLetterOrDigit(c);
  }

  /** The end of the whole pattern: records the match. */
  static final class AcceptNode extends Node {
    boolean match(Matcher m, int i, CharSequence s) {
      if (m.acceptMode == Matcher.ENDANCHOR && i != m.to) {
        return false;
      }
      m.last = i;
      m.groups[0] = m.first;
      m.groups[1] = i;
      return true;
    }
  }

  /** The end of a lookaround or atomic body: stores where the body ended and succeeds. */
  static final class TailNode extends Node {
    final int slot;
    final boolean exact;

    TailNode(int slot, boolean exact) {
      this.slot = slot;
      this.exact = exact;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      if (exact) {
        return i == m.locals[slot];
      }
      m.locals[slot] = i;
      return true;
    }
  }

  /** One code point from a set. */
  static final class CharNode extends Node {
    final CharPredicate pred;

    CharNode(CharPredicate pred) {
      this.pred = pred;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      if (i < m.to) {
        int c = codePointAt(s, i, m.to);
        return pred.is(c) && next.match(m, i + Character.charCount(c), s);
      }
      m.hitEnd = true;
      return false;
    }
  }

  /**
   * A repetition of one code point from a set, counted without recursion. It also stands for a
   * repeated group whose alternatives are single code points, as (a|b)*: every alternative that
   * matches at a position ends at the same index, so only the set matters, and the group (when
   * capturing) holds the last code point the loop took.
   */
  static final class CharLoop extends Node {
    final CharPredicate pred;
    final int min;
    final int max;
    final int type;
    final int group; // the capturing group around the code point, or -1

    CharLoop(CharPredicate pred, int min, int max, int type, int group) {
      this.pred = pred;
      this.min = min;
      this.max = max;
      this.type = type;
      this.group = group;
    }

    /** Goes on at j after n code points from i, with the group on the last of them. */
    private boolean rest(Matcher m, int i, int j, int n, CharSequence s) {
      if (group < 0 || n == 0) {
        return next.match(m, j, s);
      }
      int oldStart = m.groups[2 * group];
      int oldEnd = m.groups[2 * group + 1];
      int back = j - 1;
      if (back > i && Character.isLowSurrogate(s.charAt(back))
          && Character.isHighSurrogate(s.charAt(back - 1))) {
        back--;
      }
      m.groups[2 * group] = back;
      m.groups[2 * group + 1] = j;
      if (next.match(m, j, s)) {
        return true;
      }
      if (type != Pattern.POSSESSIVE) { // a possessive group keeps what it took, as (?>(b)*) does
        m.groups[2 * group] = oldStart;
        m.groups[2 * group + 1] = oldEnd;
      }
      return false;
    }

    private int one(Matcher m, int j, CharSequence s) {
      if (j >= m.to) {
        m.hitEnd = true;
        return -1;
      }
      int c = codePointAt(s, j, m.to);
      return pred.is(c) ? j + Character.charCount(c) : -1;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      int j = i;
      int n = 0;
      while (n < min) {
        int k = one(m, j, s);
        if (k < 0) {
          return false;
        }
        j = k;
        n++;
      }
      if (type == Pattern.LAZY) {
        while (true) {
          if (rest(m, i, j, n, s)) {
            return true;
          }
          if (n >= max) {
            return false;
          }
          int k = one(m, j, s);
          if (k < 0) {
            return false;
          }
          j = k;
          n++;
        }
      }
      while (n < max) {
        int k = one(m, j, s);
        if (k < 0) {
          break;
        }
        j = k;
        n++;
      }
      if (type == Pattern.POSSESSIVE) {
        return rest(m, i, j, n, s);
      }
      while (true) {
        if (rest(m, i, j, n, s)) {
          return true;
        }
        if (n == min) {
          return false;
        }
        j--;
        if (j > i && Character.isLowSurrogate(s.charAt(j)) && Character.isHighSurrogate(s.charAt(j - 1))
            && pred.is(Character.toCodePoint(s.charAt(j - 1), s.charAt(j)))) {
          j--;
        }
        n--;
      }
    }
  }

  /** The alternatives of a|b|c, tried in order; each ends in a node leading to next. */
  static final class BranchNode extends Node {
    final Node[] alternatives;

    BranchNode(Node[] alternatives) {
      this.alternatives = alternatives;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      for (Node a : alternatives) {
        if (a.match(m, i, s)) {
          return true;
        }
      }
      return false;
    }
  }

  /** The start of a capturing group's text, kept in a local slot. */
  static final class GroupHead extends Node {
    final int slot;

    GroupHead(int slot) {
      this.slot = slot;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      int saved = m.locals[slot];
      m.locals[slot] = i;
      boolean r = next.match(m, i, s);
      m.locals[slot] = saved;
      return r;
    }
  }

  /** The end of a capturing group: sets the group's bounds, restored when the rest fails. */
  static final class GroupTail extends Node {
    final int slot;
    final int group;

    GroupTail(int slot, int group) {
      this.slot = slot;
      this.group = group;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      int oldStart = m.groups[2 * group];
      int oldEnd = m.groups[2 * group + 1];
      m.groups[2 * group] = m.locals[slot];
      m.groups[2 * group + 1] = i;
      if (next.match(m, i, s)) {
        return true;
      }
      m.groups[2 * group] = oldStart;
      m.groups[2 * group + 1] = oldEnd;
      return false;
    }
  }

  /**
   * A repetition of a sub-pattern: the entry node. The body ends in a LoopTail that decides
   * whether to run the body again or to go on with next. An iteration that matched nothing ends the
   * loop, so X* with an empty X terminates.
   */
  static final class LoopNode extends Node {
    Node body;
    final int min;
    final int max;
    final boolean lazy;
    final int countSlot;
    final int startSlot;
    boolean emptyBody;

    LoopNode(int min, int max, boolean lazy, int countSlot, int startSlot) {
      this.min = min;
      this.max = max;
      this.lazy = lazy;
      this.countSlot = countSlot;
      this.startSlot = startSlot;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      int savedCount = m.locals[countSlot];
      int savedStart = m.locals[startSlot];
      boolean r;
      if (min > 0) {
        r = iterate(m, i, s, 0);
      } else if (lazy) {
        r = next.match(m, i, s) || (max > 0 && iterate(m, i, s, 0));
      } else {
        r = (max > 0 && iterate(m, i, s, 0)) || next.match(m, i, s);
      }
      m.locals[countSlot] = savedCount;
      m.locals[startSlot] = savedStart;
      return r;
    }

    /** Runs the body once more from i after count iterations. */
    boolean iterate(Matcher m, int i, CharSequence s, int count) {
      int savedStart = m.locals[startSlot];
      m.locals[countSlot] = count + 1;
      m.locals[startSlot] = i;
      boolean r = body.match(m, i, s);
      m.locals[countSlot] = count;
      m.locals[startSlot] = savedStart;
      return r;
    }

    boolean afterIteration(Matcher m, int i, CharSequence s) {
      int count = m.locals[countSlot];
      if (i == m.locals[startSlot] && count >= min) {
        // An empty iteration that completes the minimum ends the loop with its captures, unless
        // the body can only match empty: then, beyond the minimum, the iteration is undone and the
        // entry goes on without it.
        if (emptyBody && count > min) {
          return false;
        }
        return next.match(m, i, s);
      }
      if (count < min) {
        return iterate(m, i, s, count);
      }
      if (lazy) {
        return next.match(m, i, s) || (count < max && iterate(m, i, s, count));
      }
      return (count < max && iterate(m, i, s, count)) || next.match(m, i, s);
    }
  }

  static final class LoopTail extends Node {
    final LoopNode loop;

    LoopTail(LoopNode loop) {
      this.loop = loop;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      int count = m.locals[loop.countSlot];
      int start = m.locals[loop.startSlot];
      boolean r = loop.afterIteration(m, i, s);
      m.locals[loop.countSlot] = count;
      m.locals[loop.startSlot] = start;
      return r;
    }
  }

  /** (?>X), and X*+ and its kin: the body's first success is final. */
  static final class AtomicNode extends Node {
    final Node body;
    final int slot;

    AtomicNode(Node body, int slot) {
      this.body = body;
      this.slot = slot;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      int saved = m.locals[slot];
      if (!body.match(m, i, s)) {
        return false;
      }
      int end = m.locals[slot];
      m.locals[slot] = saved;
      return next.match(m, end, s);
    }
  }

  /** (?=X) and (?!X). */
  static final class LookaheadNode extends Node {
    final Node body;
    final boolean negative;

    LookaheadNode(Node body, boolean negative) {
      this.body = body;
      this.negative = negative;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      int savedTo = m.to;
      if (m.transparentBounds) {
        m.to = m.getTextLength();
      }
      boolean r;
      try {
        r = body.match(m, i, s);
      } finally {
        m.to = savedTo;
      }
      if (negative && i >= m.to) {
        m.requireEnd = true;
      }
      return r != negative && next.match(m, i, s);
    }
  }

  /** (?<=X) and (?<!X): X must match from some index before i and end exactly at i. */
  static final class LookbehindNode extends Node {
    final Node body;
    final boolean negative;
    final int minLength;
    final int maxLength;
    final int slot;

    LookbehindNode(Node body, boolean negative, int minLength, int maxLength, int slot) {
      this.body = body;
      this.negative = negative;
      this.minLength = minLength;
      this.maxLength = maxLength;
      this.slot = slot;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      int savedFrom = m.from;
      int savedTo = m.to;
      int savedTarget = m.locals[slot];
      int lowest = m.transparentBounds ? 0 : m.from;
      boolean found = false;
      boolean savedHitEnd = m.hitEnd;
      m.locals[slot] = i;
      try {
        if (m.transparentBounds) {
          m.from = 0;
        }
        int startAt = i - maxLength < lowest ? lowest : i - maxLength;
        for (int j = startAt; j <= i - minLength && !found; j++) {
          found = body.match(m, j, s);
        }
      } finally {
        m.from = savedFrom;
        m.to = savedTo;
        m.locals[slot] = savedTarget;
        m.hitEnd = savedHitEnd;
      }
      return found != negative && next.match(m, i, s);
    }
  }

  /** \1 and \k<name>: the text the group last matched, again. */
  static final class BackRefNode extends Node {
    final int group;
    final boolean caseless;
    final boolean unicode;

    BackRefNode(int group, boolean caseless, boolean unicode) {
      this.group = group;
      this.caseless = caseless;
      this.unicode = unicode;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      if (2 * group >= m.groups.length) {
        return false;
      }
      int start = m.groups[2 * group];
      int end = m.groups[2 * group + 1];
      if (start < 0) {
        return false;
      }
      int length = end - start;
      if (i + length > m.to) {
        m.hitEnd = true;
        return false;
      }
      for (int k = 0; k < length; k++) {
        char a = s.charAt(start + k);
        char b = s.charAt(i + k);
        if (a != b && !(caseless && sameIgnoringCase(a, b))) {
          return false;
        }
      }
      return next.match(m, i + length, s);
    }

    private boolean sameIgnoringCase(char a, char b) {
      if (unicode) {
        char ua = Character.toUpperCase(a);
        char ub = Character.toUpperCase(b);
        return ua == ub || Character.toLowerCase(ua) == Character.toLowerCase(ub);
      }
      return a < 128 && b < 128 && (a | 0x20) == (b | 0x20) && (a | 0x20) >= 'a' && (a | 0x20) <= 'z';
    }
  }

  /** The anchors ^ $ \A \z \Z \b \B \G, one kind each. */
  static final class AnchorNode extends Node {
    static final int BEGIN = 0; // \A and ^ without MULTILINE
    static final int CARET = 1; // ^ with MULTILINE
    static final int DOLLAR = 2; // $ without MULTILINE, and \Z
    static final int DOLLAR_MULTI = 3;
    static final int END = 4; // \z
    static final int BOUND = 5;
    static final int NOT_BOUND = 6;
    static final int LAST_MATCH = 7;

    final int kind;
    /** UNIX_LINES for the line anchors; UNICODE_CHARACTER_CLASS's word for \\b and \\B. */
    final boolean unixLines;

    AnchorNode(int kind, boolean unixLines) {
      this.kind = kind;
      this.unixLines = unixLines;
    }

    boolean match(Matcher m, int i, CharSequence s) {
      return holds(m, i, s) && next.match(m, i, s);
    }

    private boolean holds(Matcher m, int i, CharSequence s) {
      int start = m.anchoringBounds ? m.from : 0;
      int end = m.anchoringBounds ? m.to : m.getTextLength();
      switch (kind) {
        case BEGIN:
          return i == start;
        case CARET:
          // With MULTILINE, ^ never matches at the end of the input, even an empty one.
          if (i >= end) {
            m.hitEnd = true;
            return false;
          }
          if (i == start) {
            return true;
          }
          char p = s.charAt(i - 1);
          if (unixLines) {
            return p == '\n';
          }
          if (p == '\r') {
            return s.charAt(i) != '\n';
          }
          return isLineTerminator(p, false);
        case DOLLAR:
          return dollar(m, i, s, end, false);
        case DOLLAR_MULTI:
          return dollar(m, i, s, end, true);
        case END:
          if (i >= end) {
            m.hitEnd = true;
            return true;
          }
          return false;
        case BOUND:
          return bound(m, i, s);
        case NOT_BOUND:
          return !bound(m, i, s);
        default:
          return i == m.lastMatchEnd;
      }
    }

    private boolean dollar(Matcher m, int i, CharSequence s, int end, boolean multi) {
      if (i >= end) {
        m.hitEnd = true;
        m.requireEnd = true;
        return true;
      }
      char c = s.charAt(i);
      if (unixLines) {
        if (c != '\n') {
          return false;
        }
        if (multi) {
          return true;
        }
        if (i + 1 == end) {
          m.hitEnd = true;
          m.requireEnd = true;
          return true;
        }
        return false;
      }
      if (!isLineTerminator(c, false)) {
        return false;
      }
      if (c == '\n' && i > 0 && s.charAt(i - 1) == '\r' && i > (m.anchoringBounds ? m.from : 0)) {
        return false;
      }
      if (multi) {
        return true;
      }
      int after = i + 1;
      if (c == '\r' && after < end && s.charAt(after) == '\n') {
        after++;
      }
      if (after == end) {
        m.hitEnd = true;
        m.requireEnd = true;
        return true;
      }
      return false;
    }

    private boolean bound(Matcher m, int i, CharSequence s) {
      int lo = m.transparentBounds ? 0 : m.from;
      int hi = m.transparentBounds ? m.getTextLength() : m.to;
      boolean unicode = unixLines;
      boolean before = i > lo && isWord(Character.codePointBefore(s, i), unicode);
      boolean after = false;
      if (i < hi) {
        after = isWord(codePointAt(s, i, hi), unicode);
      } else {
        m.hitEnd = true;
        m.requireEnd = true;
      }
      return before != after;
    }
  }

  /** \R: \r\n, or one of \n \u000B \f \r \u0085 \u2028 \u2029. */
  static final class LineBreakNode extends Node {
    boolean match(Matcher m, int i, CharSequence s) {
      if (i >= m.to) {
        m.hitEnd = true;
        return false;
      }
      char c = s.charAt(i);
      if (c == '\r' && i + 1 < m.to && s.charAt(i + 1) == '\n') {
        if (next.match(m, i + 2, s)) {
          return true;
        }
      } else if (c == '\r' && i + 1 >= m.to) {
        m.hitEnd = true;
      }
      return ((c >= '\n' && c <= '\r') || c == 0x85 || c == 0x2028 || c == 0x2029)
          && next.match(m, i + 1, s);
    }
  }
}
