import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.text.Normalizer;
import java.text.Normalizer.Form;

/**
 * Normalizer's four forms. Without arguments: a table of texts (accents, compatibility
 * characters, Hangul, reordered marks, composition exclusions, blocked compositions) with each
 * form and isNormalized. With a file of NormalizationTest lines (five fields of code points):
 * every line's invariants, printed as counts and the first failures.
 */
public class Normalizations {
  static final String[] TEXTS = {"", "abc", "e\u0301", "\u00e9", "A\u030a\u0301", "\u212b",
      "\u1e9b\u0323", "\ufb01", "\u2460\u00bd", "\uac00\u11a8", "\u1100\u1161\u11a8",
      "\ud55c\uae00",
      "a\u0323\u0307", "a\u0307\u0323", "q\u0307\u0323", "\u0958", "\u2126", "\u0344",
      "\u0f73", "e\u0301\u0301", "\u0041\u0316\u0301\u0300", "x\u0300\u0315\u0301",
      "\u1fb7\u0345", "\ud834\udd5e", "\ud834\udd60", "\uff76\uff9e", "\u00c5\u0327",
      "\u00c7\u0301", "\u0b47\u0b3e", "\u0915\u093c", "\u1100\u0300\u1161", "\u3131",
      "\u33c2\u2075\u00b5", "\u01c4\u01c5\u01c6", "\ufdfa", "\u0d4a", "\u09cb\u09be",
      "\u1109\u1173\u11b7", "e\u0328\u0301\u0323\u0308"};

  public static void main(String[] args) throws IOException {
    if (args.length > 0) {
      check(args[0]);
      return;
    }
    for (String t : TEXTS) {
      StringBuilder b = new StringBuilder(hex(t) + ":");
      for (Form f : Form.values()) {
        String n = Normalizer.normalize(t, f);
        b.append(' ').append(f).append('=').append(hex(n)).append(Normalizer.isNormalized(t, f)
            ? "+" : "-").append(Normalizer.isNormalized(n, f) ? "+" : "-");
      }
      System.out.println(b);
    }
    StringBuilder sb = new StringBuilder("e\u0301");
    System.out.println(hex(Normalizer.normalize(sb, Form.NFC)) + " " + Form.valueOf("NFKC")
        + " " + Form.values().length + " " + Form.NFD.ordinal());
    try {
      Normalizer.normalize(null, Form.NFC);
    } catch (NullPointerException e) {
      System.out.println("null text: NullPointerException");
    }
    try {
      Normalizer.normalize("x", null);
    } catch (NullPointerException e) {
      System.out.println("null form: NullPointerException");
    }
  }

  static String hex(String s) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < s.length();) {
      int cp = s.codePointAt(i);
      i += Character.charCount(cp);
      if (b.length() > 0) {
        b.append('.');
      }
      b.append(Integer.toHexString(cp));
    }
    return "[" + b + "]";
  }

  static String text(String field) {
    StringBuilder b = new StringBuilder();
    for (String p : field.trim().split(" ")) {
      b.appendCodePoint(Integer.parseInt(p, 16));
    }
    return b.toString();
  }

  static int failures;

  static void expect(String line, String what, String expected, String got) {
    if (!expected.equals(got)) {
      failures++;
      if (failures <= 10) {
        System.out.println("FAIL " + line + " " + what + " " + hex(expected) + " got " + hex(got));
      }
    }
  }

  static void check(String file) throws IOException {
    int lines = 0;
    try (BufferedReader r = new BufferedReader(
        new InputStreamReader(new FileInputStream(file), "UTF-8"))) {
      for (String line = r.readLine(); line != null; line = r.readLine()) {
        int hash = line.indexOf('#');
        String data = hash >= 0 ? line.substring(0, hash) : line;
        if (data.trim().isEmpty() || data.startsWith("@")) {
          continue;
        }
        String[] f = data.split(";");
        String[] c = new String[6];
        for (int i = 1; i <= 5; i++) {
          c[i] = text(f[i - 1]);
        }
        lines++;
        for (int i = 1; i <= 5; i++) {
          String id = f[0].trim() + " c" + i;
          expect(id, "NFKC", c[4], Normalizer.normalize(c[i], Form.NFKC));
          expect(id, "NFKD", c[5], Normalizer.normalize(c[i], Form.NFKD));
          if (i <= 3) {
            expect(id, "NFC", c[2], Normalizer.normalize(c[i], Form.NFC));
            expect(id, "NFD", c[3], Normalizer.normalize(c[i], Form.NFD));
          } else {
            expect(id, "NFC", c[4], Normalizer.normalize(c[i], Form.NFC));
            expect(id, "NFD", c[5], Normalizer.normalize(c[i], Form.NFD));
          }
        }
      }
    }
    System.out.println(lines + " lines, " + failures + " failed");
  }
}
