import java.util.Random;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.regex.PatternSyntaxException;

/**
 * java.util.regex and String's regular-expression members: tables of patterns, flags and inputs
 * with every find's groups and bounds, hitEnd and requireEnd; regions and bounds; splits at every
 * limit kind; replacements; syntax errors with their caret lines; then seeded random patterns
 * over a small alphabet. Arguments: the number of random patterns (default 1500) and the seed.
 */
public class Regexes {
  static final Object[][] FINDS = {
    {"a*", 0, "baaab"}, {"a*?", 0, "aaa"}, {"a*+a", 0, "aaaa"}, {"(a|ab)(c|bcd)(d*)", 0, "abcd"},
    {"(a+)+b", 0, "aaab"}, {"(a|b)*", 0, "abba"}, {"(a|b)*?c", 0, "abac"}, {"x(?=y)", 0, "xyxz"},
    {"x(?!y)", 0, "xyxz"}, {"(?<=a)b", 0, "abcb"}, {"(?<!a)b", 0, "abcb"}, {"(?<=a|bc)d", 0, "bcdad"},
    {"(a)\\1", 0, "aabb"}, {"(?<x>b+)c\\k<x>", 0, "abbcbbb"}, {"\\bfoo\\b", 0, "foo food foo"},
    {"\\Bo", 0, "foo o"}, {"^a", Pattern.MULTILINE, "a\nab\r\na"}, {"a$", Pattern.MULTILINE, "a\na\r\na"},
    {"a$", 0, "a\n"}, {"a\\Z", 0, "a\r\n"}, {"a\\z", 0, "a\n"}, {"\\Aa", 0, "aa"}, {"\\Ga", 0, "aaba"},
    {".", 0, "a\nb\r\u0085\u2028c"}, {".", Pattern.DOTALL, "a\nb"}, {".", Pattern.UNIX_LINES, "a\rb\n"},
    {"ABC", Pattern.CASE_INSENSITIVE, "xabcAbC"}, {"\u00e9", Pattern.CASE_INSENSITIVE, "\u00c9\u00e9"},
    {"\u00e9", Pattern.CASE_INSENSITIVE | Pattern.UNICODE_CASE, "\u00c9\u00e9"},
    {"a b # comment\n c", Pattern.COMMENTS, "abc ab c"}, {"a.c", Pattern.LITERAL, "abc a.c"},
    {"(?i)a(?-i)a", 0, "AaAA"}, {"(?i:a)a", 0, "AAAa"}, {"(?s).", 0, "\n"}, {"(?m)^b", 0, "a\nb"},
    {"[a-c&&[b-d]]", 0, "abcd"}, {"[a-z&&[^aeiou]]+", 0, "hello world"}, {"[abc[x-z]]", 0, "bxq"},
    {"[^abc]", 0, "abcd"}, {"[\\d\\s]", 0, "a1 b"}, {"\\w+", 0, "foo_bar baz9"}, {"\\W", 0, "a-b"},
    {"\\p{Lower}+", 0, "abcDEF"}, {"\\p{Upper}", Pattern.CASE_INSENSITIVE, "aB"}, {"\\P{Alpha}", 0, "a1!"},
    {"\\p{Punct}", 0, "a,b."}, {"\\p{XDigit}+", 0, "fg09AZ"}, {"\\p{IsAlpha}", 0, "1a"},
    {"\\h+", 0, "a \t\u00a0b"}, {"\\v", 0, "a\u000bb\nc"}, {"\\R", 0, "a\r\nb\nc\rd"}, {"\\R\\n", 0, "\r\n\n"},
    {"\\Q.*\\E+", 0, "a.*.*"}, {"a{2,3}", 0, "aaaaaaa"}, {"a{2,}?", 0, "aaaa"}, {"a{0}b", 0, "ab"},
    {"(ab){2}", 0, "abababab"}, {"(?:ab)+?c", 0, "ababc"}, {"(?>a+)b", 0, "aaab"}, {"(?>a|ab)c", 0, "abc"},
    {"(a)|(b)", 0, "ab"}, {"(a*)*", 0, "aab"}, {"(a*)+", 0, "b"}, {"(a?)+?b", 0, "aab"}, {"()*", 0, "x"},
    {"\\x41\\u0042\\0103\\x{44}\\cA", 0, "ABCD\u0001"}, {"\\t\\n\\e", 0, "\t\n\u001b"}, {"[\\]]", 0, "]]"},
    {"[a-]", 0, "-a"}, {"(a)(?:b)(c)", 0, "abc"}, {"((a)|b)+", 0, "ab"}, {"(a(?=b))*", 0, "abab"},
    {"\uD83D\uDE00+", 0, "\uD83D\uDE00\uD83D\uDE00"}, {".", 0, "\uD83D\uDE00"}, {"[^a]", 0, "\uD83D\uDE00"},
    {"", 0, "ab"}, {"b*", 0, ""}, {"(?=a)", 0, "aa"}, {"a|", 0, "ba"}, {"x*y", 0, "xxxz"},
    {"[&&a][a&&]", 0, "aa"}, {"[\\Qa-z\\E]+", 0, "ab-z"}, {".+\\z", 0, "ab\n"}, {"(a|b)+", 0, "xabbay"},
    {"(?:a|bc|d)*", 0, "abcd"}, {"(a|b){2}", 0, "aab"}, {"(b)*+b", 0, "bbb"}, {"(?i)(a|b)+", 0, "AbBa"},
  };

  static final String[][] SPLITS = {
    {"a,b,,c,,", ","}, {",a,b", ","}, {"abc", ""}, {"a1b22c", "\\d"}, {"a1b22c", "\\d+"}, {"", ","},
    {"boo:and:foo", "o"}, {"boo:and:foo", ":"}, {"a.b.c", "\\."}, {"a b  c ", " "}, {"aXbXc", "X"},
    {"1a2", "(?=a)"}, {"a\\b", "\\\\"}, {"x", "x"}, {"xyx", "y*"},
  };

  static final String[][] REPLACES = {
    {"a(b)(c)", "xabcx", "<$2$1>"}, {"(?<n>b+)", "abbbc", "[${n}]"}, {"b", "abc", "\\$1"}, {"a*", "baac", "-"},
    {"(x)?y", "yxy", "[$1]"}, {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", "$11$10$1"},
    {"(a)", "a", "$12"}, {"a", "aaa", "$"}, {"a", "a", "\\"}, {"a", "a", "$2"}, {"a", "a", "${nope}"},
    {"a", "a", "$x"}, {"(a)", "a", "${1a}"}, {"o", "foo", Matcher.quoteReplacement("$\\")},
  };

  static final String[] BAD = {
    "*a", "a**", "(a", "a)", "[a", "[b-a]", "a{2", "a{3,2}", "\\", "\\k<x>", "(?<1a>b)",
    "(?<a>b)(?<a>c)", "(?<x", "(?q)", "\\p{Nope}", "\\xZZ", "\\u12", "\\0", "\\y", "a{",
    "(?<a", "+", "x|*", "[]", "\\x{110000}", "(?", "a{99999999999}", "\\cat\\c",
  };

  public static void main(String[] args) {
    int randomCount = args.length > 0 ? Integer.parseInt(args[0]) : 1500;
    long seed = args.length > 1 ? Long.parseLong(args[1]) : 20260101L;
    for (Object[] row : FINDS) {
      finds((String) row[0], (Integer) row[1], (String) row[2]);
    }
    regions();
    for (String[] row : SPLITS) {
      for (int limit : new int[] {0, -1, 1, 2, 3}) {
        split(row[0], row[1], limit);
      }
    }
    for (String[] row : REPLACES) {
      replace(row[0], row[1], row[2]);
    }
    for (String bad : BAD) {
      try {
        Pattern.compile(bad);
        System.out.println("compiled " + show(bad));
      } catch (PatternSyntaxException e) {
        System.out.println(e.getDescription() + " | " + e.getIndex() + " | " + e.getMessage());
      }
    }
    misc();
    random(randomCount, seed);
  }

  static String show(String s) {
    StringBuilder sb = new StringBuilder();
    for (int k = 0; k < s.length(); k++) {
      char c = s.charAt(k);
      if (c < 0x20 || c > 0x7e) {
        String hex = Integer.toHexString(c);
        sb.append("\\u0000", 0, 6 - hex.length()).append(hex);
      } else {
        sb.append(c);
      }
    }
    return sb.toString();
  }

  static void finds(String regex, int flags, String input) {
    StringBuilder sb = new StringBuilder(show(regex)).append(" /").append(flags).append(" on ")
        .append(show(input)).append(':');
    Pattern p;
    try {
      p = Pattern.compile(regex, flags);
    } catch (PatternSyntaxException e) {
      System.out.println(sb + " error " + e.getDescription() + " at " + e.getIndex());
      return;
    }
    Matcher m = p.matcher(input);
    sb.append(" matches=").append(m.matches()).append(m.hitEnd() ? "+h" : "").append(m.requireEnd() ? "+r" : "");
    sb.append(" lookingAt=").append(m.lookingAt()).append(m.hitEnd() ? "+h" : "");
    if (m.lookingAt()) {
      sb.append('[').append(m.end()).append(']');
    }
    m.reset();
    int n = 0;
    while (m.find() && n++ < 50) {
      sb.append(" {").append(m.start()).append(',').append(m.end());
      for (int g = 1; g <= m.groupCount(); g++) {
        sb.append(' ').append(m.start(g)).append(':').append(m.end(g));
      }
      sb.append(m.hitEnd() ? " h" : "").append(m.requireEnd() ? " r" : "").append('}');
    }
    sb.append(" end").append(m.hitEnd() ? " h" : "");
    System.out.println(sb);
  }

  static void regions() {
    Matcher m = Pattern.compile("^b|\\bb|(?<=a)b|b(?=c)|b$").matcher("abcab");
    for (boolean transparent : new boolean[] {false, true}) {
      for (boolean anchoring : new boolean[] {false, true}) {
        m.region(1, 2).useTransparentBounds(transparent).useAnchoringBounds(anchoring);
        StringBuilder sb = new StringBuilder("region t=" + transparent + " a=" + anchoring + ":");
        while (m.find()) {
          sb.append(' ').append(m.start()).append(m.hitEnd() ? "h" : "");
        }
        sb.append(" matches=").append(m.matches()).append(' ').append(m);
        System.out.println(sb);
      }
    }
    try {
      m.region(2, 1);
    } catch (IndexOutOfBoundsException e) {
      System.out.println("region: " + e.getMessage());
    }
    Matcher f = Pattern.compile("a").matcher("banana");
    System.out.println("find(3) " + f.find(3) + " " + f.start() + " then " + f.find() + " " + f.start());
    try {
      f.find(7);
    } catch (IndexOutOfBoundsException e) {
      System.out.println("find(7): " + e.getMessage());
    }
  }

  static void split(String input, String regex, int limit) {
    String[] parts = input.split(regex, limit);
    String[] viaPattern = Pattern.compile(regex).split(input, limit);
    StringBuilder sb = new StringBuilder("split " + show(input) + " by " + show(regex) + " " + limit + ":");
    for (String s : parts) {
      sb.append(" [").append(show(s)).append(']');
    }
    sb.append(java.util.Arrays.equals(parts, viaPattern) ? "" : " (Pattern differs)");
    System.out.println(sb);
  }

  static void replace(String regex, String input, String replacement) {
    try {
      System.out.println("replaceAll " + show(regex) + " " + input + " " + replacement + " -> "
                         + input.replaceAll(regex, replacement) + " first -> "
                         + input.replaceFirst(regex, replacement));
    } catch (RuntimeException e) {
      System.out.println("replaceAll " + show(regex) + " " + replacement + " -> " + e.getClass().getName()
                         + ": " + e.getMessage());
    }
  }

  static void misc() {
    System.out.println(Pattern.quote("a.b") + " " + Pattern.quote("x\\Ey") + " "
                       + Pattern.matches(Pattern.quote("x\\Ey"), "x\\Ey"));
    System.out.println("matches " + "abc".matches("a.c") + " " + "abcd".matches("a.c"));
    Matcher m = Pattern.compile("(?<word>\\w+)@(\\w+)").matcher("me@here you@there");
    StringBuffer sb = new StringBuffer();
    while (m.find()) {
      m.appendReplacement(sb, "${word} at $2");
    }
    m.appendTail(sb);
    System.out.println(sb + " groupCount=" + m.groupCount());
    m.reset();
    m.find();
    java.util.regex.MatchResult r = m.toMatchResult();
    m.find();
    System.out.println(r.group() + " " + r.start(2) + " " + m.group("word") + " " + m.start("word") + " "
                       + m.end(2));
    try {
      m.group("none");
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    try {
      m.group(3);
    } catch (IndexOutOfBoundsException e) {
      System.out.println(e.getMessage());
    }
    m.reset();
    try {
      m.start();
    } catch (IllegalStateException e) {
      System.out.println(e.getMessage());
    }
    m.usePattern(Pattern.compile("t\\w+"));
    System.out.println(m.find() + " " + m.group() + " " + m.pattern() + " " + m.pattern().flags());
    System.out.println(Pattern.compile("x", Pattern.CASE_INSENSITIVE | Pattern.COMMENTS).flags());
    System.out.println(Pattern.compile("b+").asPredicate().test("abbc"));
    try {
      Pattern.compile("a", 0x1000);
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
  }

  static final String ALPHABET = "ab";
  static final String[] ATOMS = {
    "a", "b", ".", "[ab]", "[^a]", "\\b", "^", "$", "\\w", "(?=a)", "(?!b)", "(?<=a)", "x", "\\1",
  };
  static final String[] QUANT = {"", "", "", "*", "+", "?", "*?", "+?", "??", "*+", "++", "{1,2}", "{2}"};

  static String randomPattern(Random r, int depth) {
    StringBuilder sb = new StringBuilder();
    int n = 1 + r.nextInt(3);
    for (int k = 0; k < n; k++) {
      int kind = r.nextInt(10);
      if (kind < 2 && depth < 3) {
        String open = new String[] {"(", "(?:", "(?>", "(?<g" + depth + k + ">"}[r.nextInt(4)];
        sb.append(open).append(randomPattern(r, depth + 1));
        if (r.nextInt(3) == 0) {
          sb.append('|').append(randomPattern(r, depth + 1));
        }
        sb.append(')');
      } else {
        sb.append(ATOMS[r.nextInt(ATOMS.length)]);
      }
      sb.append(QUANT[r.nextInt(QUANT.length)]);
    }
    if (r.nextInt(8) == 0) {
      sb.insert(r.nextInt(sb.length() + 1), "()*+?[".charAt(r.nextInt(6)));
    }
    return sb.toString();
  }

  static String join(String[] parts) {
    StringBuilder sb = new StringBuilder();
    for (String s : parts) {
      sb.append(sb.length() == 0 ? "" : "|").append(s);
    }
    return sb.toString();
  }

  static void random(int count, long seed) {
    Random r = new Random(seed);
    for (int k = 0; k < count; k++) {
      String regex = randomPattern(r, 0);
      if (regex.split("\\(\\?<=", -1).length != regex.split("\\(\\?<=a\\)", -1).length) {
        // Java 8 refuses a look-behind without an obvious maximum length; java 17 takes some
        continue;
      }
      StringBuilder input = new StringBuilder();
      int len = r.nextInt(7);
      for (int j = 0; j < len; j++) {
        input.append(ALPHABET.charAt(r.nextInt(ALPHABET.length())));
      }
      int flags = r.nextInt(4) == 0 ? Pattern.CASE_INSENSITIVE | Pattern.MULTILINE : 0;
      finds(regex, flags, input.toString());
      try {
        String in = input.toString();
        Pattern p = Pattern.compile(regex, flags);
        System.out.println("  split " + join(p.split(in)) + " / " + join(p.split(in, -1)) + " / "
                           + join(p.split(in, 2)) + " replaceAll " + p.matcher(in).replaceAll("<$0>"));
      } catch (PatternSyntaxException e) {
        System.out.println("  " + e.getMessage());
      }
    }
  }
}
