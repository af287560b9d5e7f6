import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;

/**
 * Prints, for a fixed list of strings and for random strings from a fixed seed,
 * one line each: the UTF-16 units, the bytes of DataOutputStream.writeUTF
 * (without its length prefix), String.hashCode of the whole string and of the
 * part before its first U+0000. Hex fields are "-" when empty.
 */
public final class Mutf8Oracle {
  private static final int RANDOM_STRINGS = 1000;

  public static void main(String[] args) throws IOException {
    List<String> strings = new ArrayList<>();
    strings.add("");
    strings.add("java/lang/Object");
    strings.add("\u0000");
    strings.add("a\u0000b");
    strings.add("\uffff");
    strings.add("\u00e9\u20ac\u07ff\u0800\u0080\u007f");
    strings.add(new String(Character.toChars(0x1F600)));
    strings.add("\ud800");
    strings.add("\udfff\ud800x");
    strings.add("0123456789abcdefghijklmnopqrstuvwxyz");

    Random random = new Random(20261216L);
    for (int i = 0; i < RANDOM_STRINGS; i++) strings.add(randomString(random));

    PrintStream out = new PrintStream(System.out, false, "US-ASCII");
    for (String s : strings) {
      int nul = s.indexOf('\u0000');
      String prefix = nul < 0 ? s : s.substring(0, nul);
      out.println(hexUnits(s) + " " + hexBytes(writeUtf(s)) + " " + s.hashCode() + " "
          + prefix.hashCode());
    }
    out.flush();
  }

  private static String randomString(Random random) {
    StringBuilder b = new StringBuilder();
    int length = random.nextInt(64);
    while (b.length() < length) {
      int kind = random.nextInt(100);
      if (kind < 40) {
        b.append((char) (1 + random.nextInt(0x7f)));
      } else if (kind < 55) {
        b.append((char) (0x80 + random.nextInt(0x780)));
      } else if (kind < 70) {
        b.append((char) (0x800 + random.nextInt(0xf800)));
      } else if (kind < 72) {
        b.append('\u0000');
      } else if (kind < 75) {
        b.append('\uffff');
      } else if (kind < 88) {
        b.appendCodePoint(0x10000 + random.nextInt(0x100000));
      } else {
        b.append((char) (0xd800 + random.nextInt(0x800)));
      }
    }
    return b.toString();
  }

  private static byte[] writeUtf(String s) throws IOException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    new DataOutputStream(bytes).writeUTF(s);
    byte[] all = bytes.toByteArray();
    byte[] body = new byte[all.length - 2];
    System.arraycopy(all, 2, body, 0, body.length);
    return body;
  }

  private static String hexUnits(String s) {
    if (s.isEmpty()) return "-";
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < s.length(); i++) b.append(String.format("%04x", (int) s.charAt(i)));
    return b.toString();
  }

  private static String hexBytes(byte[] bytes) {
    if (bytes.length == 0) return "-";
    StringBuilder b = new StringBuilder();
    for (byte x : bytes) b.append(String.format("%02x", x & 0xff));
    return b.toString();
  }
}
