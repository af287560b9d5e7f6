import java.util.regex.Pattern;
import java.util.regex.PatternSyntaxException;

/**
 * java.util.regex beyond ASCII: Unicode categories, scripts, blocks and binary properties after
 * \p in every spelling, their errors, the Unicode forms of the predefined and POSIX classes
 * under UNICODE_CHARACTER_CLASS, and Unicode case folding.
 */
public class UnicodeRegex {
  public static void main(String[] args) {
    String[] families = {"\\p{InGreek}", "\\p{InGreekx}", "\\p{IsLatin}", "\\p{IsLatinx}",
        "\\p{script=Latn}", "\\p{sc=xx}", "\\p{block=Greek}", "\\p{blk=xx}", "\\p{gc=Lu}",
        "\\p{general_category=L}", "\\p{gc=xx}", "\\p{foo=bar}", "\\p{Lu}", "\\p{IsLu}",
        "\\p{isLu}", "\\p{IsAlphabetic}", "\\p{Isalphabetic}", "\\p{IsWhite_Space}",
        "\\p{IsWhiteSpace}", "\\p{Alphabetic}", "\\p{lower}", "\\p{Lower}", "\\p{IsLower}",
        "\\p{javaLowerCase}", "\\p{IsjavaLowerCase}", "\\p{L1}", "\\p{all}", "\\p{LC}",
        "\\p{LD}", "\\p{C}", "\\p{IsL}", "\\pL", "\\p{InBasicLatin}", "\\p{In Basic Latin}",
        "\\p{Isgreek}", "\\p{IsPunct}", "\\p{IsHexDigit}", "\\p{IsASCII}", "\\p{ASCII}",
        "\\p{IsAll}", "\\p{Is}", "\\p{In}", "\\p{}", "\\p{script=}", "\\P{IsCyrillic}",
        "[\\p{InGreek}&&\\p{Ll}]", "\\p{block=CJK Unified Ideographs}"};
    String[] inputs = {"A", "a", "\u03b1", "\u0378", "\u00e9", "5", "\u0663", " ", "_",
        "\u2028", "\u0416", "\u4e00"};
    for (String p : families) {
      for (int f : new int[] {0, Pattern.UNICODE_CHARACTER_CLASS}) {
        StringBuilder sb = new StringBuilder(p + " " + f + ": ");
        try {
          Pattern q = Pattern.compile(p, f);
          for (String s : inputs) {
            sb.append(q.matcher(s).matches() ? '1' : '0');
          }
        } catch (PatternSyntaxException e) {
          sb.append(e.getDescription());
        }
        System.out.println(sb);
      }
    }
    System.out.println(Pattern.compile("a", Pattern.UNICODE_CHARACTER_CLASS).flags());
    String[] classes = {"\\w", "\\d", "\\s", "\\b", "\\W", "\\p{Alpha}", "\\p{Punct}",
        "\\p{Graph}", "\\p{Print}", "\\p{Blank}", "\\p{XDigit}", "\\p{Space}", "\\p{Cntrl}",
        "\\p{Alnum}", "\\p{Upper}"};
    String[] chars = {"A", "\u03b1", "\u0663", "\u2003", "\u00a0", "\u0301", "\u200c", "\u00bf",
        "\uff21", "\u0085", "\t", "\u0007"};
    for (String p : classes) {
      for (int f : new int[] {0, Pattern.UNICODE_CHARACTER_CLASS, Pattern.CASE_INSENSITIVE}) {
        StringBuilder sb = new StringBuilder(p + " " + f + ": ");
        Pattern q = Pattern.compile(p.equals("\\b") ? "\\b.\\b" : p, f);
        for (String s : chars) {
          sb.append(q.matcher(s).matches() ? '1' : '0');
        }
        System.out.println(sb);
      }
    }
    String[][] folds = {{"(?i)\u03a3", "\u03c3"}, {"(?iu)\u03a3", "\u03c3"},
        {"(?iu)\u03a3", "\u03c2"}, {"(?iu)[\u0391-\u03a9]+", "\u03b1\u03c9"},
        {"(?iU)\u00e9", "\u00c9"}, {"(?i)\\p{Lu}", "a"}, {"(?i)\\p{IsLatin}", "a"},
        {"(?iu)\\p{Lower}", "\u0130"}, {"(?iu)\\p{Lower}", "K"}, {"(?iu)\u0416+", "\u0436\u0416"},
        {"(?U)\\w+", "na\u00efve\u0301"}, {"(?U)\\bcaf\u00e9\\b", "caf\u00e9"}};
    StringBuilder sb = new StringBuilder();
    for (String[] f : folds) {
      sb.append(Pattern.compile(f[0]).matcher(f[1]).matches() ? '1' : '0');
    }
    System.out.println(sb);
    System.out.println("\u0391\u03b2\u0393 \u0436\u0416 abc".replaceAll("\\p{IsGreek}+", "<G>")
        + " " + "x\u0663\u0664y".replaceAll("(?U)\\d", "#"));
  }
}
