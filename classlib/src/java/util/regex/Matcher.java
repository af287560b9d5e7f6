package java.util.regex;

/** Runs a Pattern over a text: whole matches, prefixes, successive finds and replacements. */
public final class Matcher implements MatchResult {
  static final int NOANCHOR = 0;
  static final int ENDANCHOR = 1;

  private Pattern pattern;
  private CharSequence text;
  int from;
  int to;
  int[] groups;
  int[] locals;
  int acceptMode;
  int first = -1;
  int last = 0;
  int lastMatchEnd = -1;
  private int appendPos;
  private boolean matched;
  boolean hitEnd;
  boolean requireEnd;
  boolean transparentBounds;
  boolean anchoringBounds = true;

  Matcher(Pattern p, CharSequence input) {
    pattern = p;
    text = input;
    groups = new int[(p.groupCount + 1) * 2];
    locals = new int[p.localCount];
    reset();
  }

  int getTextLength() {
    return text.length();
  }

  public Pattern pattern() {
    return pattern;
  }

  public MatchResult toMatchResult() {
    final int[] g = groups.clone();
    final boolean ok = matched;
    final String t = ok ? text.toString() : null;
    final int count = pattern.groupCount;
    return new MatchResult() {
      private void check() {
        if (!ok) {
          throw new IllegalStateException("No match found");
        }
      }

      private void checkGroup(int group) {
        check();
        if (group < 0 || group > count) {
          throw new IndexOutOfBoundsException("No group " + group);
        }
      }

      public int start() {
        check();
        return g[0];
      }

      public int start(int group) {
        checkGroup(group);
        return g[2 * group];
      }

      public int end() {
        check();
        return g[1];
      }

      public int end(int group) {
        checkGroup(group);
        return g[2 * group + 1];
      }

      public String group() {
        return group(0);
      }

      public String group(int group) {
        checkGroup(group);
        return g[2 * group] < 0 ? null : t.substring(g[2 * group], g[2 * group + 1]);
      }

      public int groupCount() {
        return count;
      }
    };
  }

  public Matcher usePattern(Pattern newPattern) {
    if (newPattern == null) {
      throw new IllegalArgumentException("Pattern cannot be null");
    }
    pattern = newPattern;
    groups = new int[(newPattern.groupCount + 1) * 2];
    locals = new int[newPattern.localCount];
    for (int k = 0; k < groups.length; k++) {
      groups[k] = -1;
    }
    matched = false;
    return this;
  }

  public Matcher reset() {
    first = -1;
    last = 0;
    lastMatchEnd = -1;
    appendPos = 0;
    matched = false;
    for (int k = 0; k < groups.length; k++) {
      groups[k] = -1;
    }
    from = 0;
    to = text.length();
    return this;
  }

  public Matcher reset(CharSequence input) {
    text = input;
    return reset();
  }

  private void checkMatch() {
    if (!matched) {
      throw new IllegalStateException("No match available");
    }
  }

  private void checkGroup(int group) {
    if (group < 0 || group > pattern.groupCount) {
      throw new IndexOutOfBoundsException("No group " + group);
    }
  }

  public int start() {
    checkMatch();
    return first;
  }

  public int start(int group) {
    checkMatch();
    checkGroup(group);
    return groups[2 * group];
  }

  public int start(String name) {
    return start(named(name));
  }

  public int end() {
    checkMatch();
    return last;
  }

  public int end(int group) {
    checkMatch();
    checkGroup(group);
    return groups[2 * group + 1];
  }

  public int end(String name) {
    return end(named(name));
  }

  public String group() {
    return group(0);
  }

  public String group(int group) {
    if (!matched) {
      throw new IllegalStateException("No match found");
    }
    checkGroup(group);
    int s = groups[2 * group];
    int e = groups[2 * group + 1];
    return s < 0 ? null : text.subSequence(s, e).toString();
  }

  public String group(String name) {
    return group(named(name));
  }

  private int named(String name) {
    if (name == null) {
      throw new NullPointerException("Null group name");
    }
    Integer g = pattern.groupNames.get(name);
    if (g == null) {
      throw new IllegalArgumentException("No group with name <" + name + ">");
    }
    if (!matched) {
      throw new IllegalStateException("No match found");
    }
    return g;
  }

  public int groupCount() {
    return pattern.groupCount;
  }

  public boolean matches() {
    return run(from, ENDANCHOR);
  }

  public boolean lookingAt() {
    return run(from, NOANCHOR);
  }

  public boolean find() {
    int start = last;
    if (start == first) {
      start++;
    }
    if (start < from) {
      start = from;
    }
    if (start > to) {
      for (int k = 0; k < groups.length; k++) {
        groups[k] = -1;
      }
      matched = false;
      return false;
    }
    return search(start);
  }

  public boolean find(int start) {
    if (start < 0 || start > getTextLength()) {
      throw new IndexOutOfBoundsException("Illegal start index");
    }
    reset();
    return search(start);
  }

  private void begin() {
    hitEnd = false;
    requireEnd = false;
    for (int k = 0; k < groups.length; k++) {
      groups[k] = -1;
    }
    for (int k = 0; k < locals.length; k++) {
      locals[k] = -1;
    }
    if (lastMatchEnd < 0) {
      lastMatchEnd = from;
    }
  }

  private boolean run(int start, int mode) {
    begin();
    acceptMode = mode;
    first = start;
    boolean ok = pattern.root.match(this, start, text);
    return finish(ok);
  }

  private boolean search(int start) {
    begin();
    acceptMode = NOANCHOR;
    boolean ok = false;
    for (int i = start; i <= to; i++) {
      first = i;
      if (pattern.root.match(this, i, text)) {
        ok = true;
        break;
      }
    }
    if (!ok && !pattern.anchoredStart) {
      hitEnd = true; // some later start could have matched with more input
    }
    return finish(ok);
  }

  private boolean finish(boolean ok) {
    matched = ok;
    if (ok) {
      first = groups[0];
      last = groups[1];
      lastMatchEnd = last;
    } else {
      first = -1;
    }
    return ok;
  }

  public static String quoteReplacement(String s) {
    if (s.indexOf('\\') < 0 && s.indexOf('$') < 0) {
      return s;
    }
    StringBuilder sb = new StringBuilder();
    for (int k = 0; k < s.length(); k++) {
      char c = s.charAt(k);
      if (c == '\\' || c == '$') {
        sb.append('\\');
      }
      sb.append(c);
    }
    return sb.toString();
  }

  public Matcher appendReplacement(StringBuffer sb, String replacement) {
    checkMatch();
    StringBuilder out = new StringBuilder();
    expand(replacement, out);
    sb.append(text, appendPos, first);
    sb.append(out);
    appendPos = last;
    return this;
  }

  private void expand(String r, StringBuilder out) {
    int k = 0;
    while (k < r.length()) {
      char c = r.charAt(k);
      if (c == '\\') {
        k++;
        if (k == r.length()) {
          throw new IllegalArgumentException("character to be escaped is missing");
        }
        out.append(r.charAt(k++));
      } else if (c == '$') {
        k++;
        if (k == r.length()) {
          throw new IllegalArgumentException("Illegal group reference: group index is missing");
        }
        int g;
        if (r.charAt(k) == '{') {
          k++;
          int begin = k;
          while (k < r.length() && (isAsciiLetterOrDigit(r.charAt(k)))) {
            k++;
          }
          if (k == begin) {
            throw new IllegalArgumentException("named capturing group has 0 length name");
          }
          if (k == r.length() || r.charAt(k) != '}') {
            throw new IllegalArgumentException("named capturing group is missing trailing '}'");
          }
          String name = r.substring(begin, k);
          k++;
          if (name.charAt(0) >= '0' && name.charAt(0) <= '9') {
            throw new IllegalArgumentException(
                "capturing group name {" + name + "} starts with digit character");
          }
          Integer n = pattern.groupNames.get(name);
          if (n == null) {
            throw new IllegalArgumentException("No group with name {" + name + "}");
          }
          g = n;
        } else {
          int d = r.charAt(k) - '0';
          if (d < 0 || d > 9) {
            throw new IllegalArgumentException("Illegal group reference");
          }
          g = d;
          k++;
          while (k < r.length()) {
            int e = r.charAt(k) - '0';
            if (e < 0 || e > 9) {
              break;
            }
            int wider = g * 10 + e;
            if (wider > pattern.groupCount) {
              break;
            }
            g = wider;
            k++;
          }
        }
        checkGroup(g);
        if (groups[2 * g] >= 0) {
          out.append(text, groups[2 * g], groups[2 * g + 1]);
        }
      } else {
        out.append(c);
        k++;
      }
    }
  }

  private static boolean isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }

  public StringBuffer appendTail(StringBuffer sb) {
    sb.append(text, appendPos, getTextLength());
    return sb;
  }

  public String replaceAll(String replacement) {
    reset();
    if (!find()) {
      return text.toString();
    }
    StringBuffer sb = new StringBuffer();
    do {
      appendReplacement(sb, replacement);
    } while (find());
    return appendTail(sb).toString();
  }

  public String replaceFirst(String replacement) {
    if (replacement == null) {
      throw new NullPointerException("replacement");
    }
    reset();
    if (!find()) {
      return text.toString();
    }
    StringBuffer sb = new StringBuffer();
    appendReplacement(sb, replacement);
    return appendTail(sb).toString();
  }

  public Matcher region(int start, int end) {
    if (start < 0 || start > getTextLength()) {
      throw new IndexOutOfBoundsException("start");
    }
    if (end < 0 || end > getTextLength()) {
      throw new IndexOutOfBoundsException("end");
    }
    if (start > end) {
      throw new IndexOutOfBoundsException("start > end");
    }
    reset();
    from = start;
    to = end;
    return this;
  }

  public int regionStart() {
    return from;
  }

  public int regionEnd() {
    return to;
  }

  public boolean hasTransparentBounds() {
    return transparentBounds;
  }

  public Matcher useTransparentBounds(boolean b) {
    transparentBounds = b;
    return this;
  }

  public boolean hasAnchoringBounds() {
    return anchoringBounds;
  }

  public Matcher useAnchoringBounds(boolean b) {
    anchoringBounds = b;
    return this;
  }

  @Override
  public String toString() {
    return "java.util.regex.Matcher[pattern=" + pattern + " region=" + from + "," + to
        + " lastmatch=" + (matched ? group() : "") + "]";
  }

  public boolean hitEnd() {
    return hitEnd;
  }

  public boolean requireEnd() {
    return requireEnd;
  }
}
