import java.io.UnsupportedEncodingException;

/** String operations on fixed and seeded inputs. */
public class Strings {
  static String[] WORDS = {"", "a", "abc", "Hello, World", "  padded\t", "ÄÖÜ äöü ß ÿ µ",
      "mississippi", "\ud83d\ude00 smile", "x\u0000y"};

  static String show(String s) {
    StringBuilder sb = new StringBuilder("[");
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      if (c < 0x20 || c > 0x7e) {
        sb.append("\\u").append(Integer.toHexString(c));
      } else {
        sb.append(c);
      }
    }
    return sb.append(']').toString();
  }

  public static void main(String[] args) throws UnsupportedEncodingException {
    for (String s : WORDS) {
      System.out.println(show(s) + " len=" + s.length() + " hash=" + s.hashCode() + " empty="
          + s.isEmpty() + " trim=" + show(s.trim()) + " upper=" + show(s.toUpperCase())
          + " lower=" + show(s.toLowerCase()) + " cps=" + s.codePointCount(0, s.length()));
      System.out.println("  indexOf(s)=" + s.indexOf('s') + " lastIndexOf(s)=" + s.lastIndexOf('s')
          + " indexOf(ss)=" + s.indexOf("ss") + " lastIndexOf(ss)=" + s.lastIndexOf("ss")
          + " indexOf(ss,3)=" + s.indexOf("ss", 3) + " indexOf('')=" + s.indexOf("")
          + " lastIndexOf('')=" + s.lastIndexOf("") + " smile=" + s.indexOf(0x1f600));
      System.out.println("  replace=" + show(s.replace('s', 'z')) + " replaceSeq="
          + show(s.replace("ss", "S")) + " contains=" + s.contains("l") + " starts="
          + s.startsWith("a") + " ends=" + s.endsWith("i") + " concat=" + show(s.concat("!")));
      byte[] utf8 = s.getBytes("UTF-8");
      byte[] latin1 = s.getBytes("ISO-8859-1");
      byte[] ascii = s.getBytes("US-ASCII");
      System.out.println("  bytes " + utf8.length + " " + latin1.length + " " + ascii.length
          + " back=" + show(new String(utf8, "UTF-8")) + " " + show(new String(latin1, "ISO-8859-1"))
          + " " + show(new String(ascii, "US-ASCII")));
      for (String t : WORDS) {
        int c = s.compareTo(t);
        int ci = s.compareToIgnoreCase(t);
        System.out.print(Integer.signum(c) + "" + Integer.signum(ci) + (s.equals(t) ? "=" : ".")
            + (s.equalsIgnoreCase(t) ? "i " : "_ "));
      }
      System.out.println();
      if (s.length() > 2) {
        System.out.println("  sub=" + show(s.substring(1)) + " " + show(s.substring(1, 2))
            + " region=" + s.regionMatches(true, 1, s.toUpperCase(), 1, 2));
      }
    }
    byte[] bad = {(byte) 0x41, (byte) 0xc3, (byte) 0x28, (byte) 0xe2, (byte) 0x82, (byte) 0x41,
        (byte) 0xf0, (byte) 0x9f, (byte) 0x98, (byte) 0x80, (byte) 0xff, (byte) 0xed, (byte) 0xa0,
        (byte) 0x80};
    System.out.println("malformed " + show(new String(bad, "UTF-8")));
    System.out.println(String.join("-", "a", "b", "c") + " " + String.valueOf((Object) null) + " "
        + String.valueOf(true) + String.valueOf('c') + String.valueOf(42) + String.valueOf(-7L));
    String a = new String("inter");
    String b = "inter";
    System.out.println((a == b) + " " + (a.intern() == b) + " " + a.equals(b));
    char[] chars = "characters".toCharArray();
    System.out.println(new String(chars, 2, 4) + " " + String.valueOf(chars, 0, 4) + " "
        + new String(new int[] {0x48, 0x1f600, 0x49}, 0, 3).length());
    try {
      "abc".substring(2, 1);
    } catch (StringIndexOutOfBoundsException e) {
      System.out.println("SIOOBE");
    }
    try {
      "abc".getBytes("NO-SUCH-CHARSET");
    } catch (UnsupportedEncodingException e) {
      System.out.println("UEE " + e.getMessage());
    }
    long seed = 12345;
    for (int round = 0; round < 200; round++) {
      StringBuilder sb = new StringBuilder();
      for (int i = 0; i < 12; i++) {
        seed = seed * 6364136223846793005L + 1442695040888963407L;
        sb.append((char) ('a' + (int) ((seed >>> 33) % 5)));
      }
      String s = sb.toString();
      System.out.print(s.hashCode() + ":" + s.indexOf("ab") + ":" + s.lastIndexOf("ba") + ":"
          + s.compareTo("ccc") + " ");
    }
    System.out.println();
  }
}
