// Writes one line per sample text: the modified UTF-8 bytes that
// DataOutputStream.writeUTF produces (without its length prefix), the
// 31-hash of those bytes as signed values, String.hashCode, and the UTF-16
// units and code points of the text, all in hex.
import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.PrintStream;

public class QStringVectors {
  public static void main(String[] args) throws Exception {
    String[] samples = {
      "", "a", "java/lang/Object", "<init>", "()V", "\u0000", "caf\u00e9", "\u00ff\u0100",
      "\u07ff\u0800", "\u4e2d\u6587", "\uffff", "x\ud83d\ude00y", "\ud800\udc00", "\udbff\udfff",
      "\ud800", "mixed \u00e9\u4e2d\ud83d\ude00 end", "Z\u0001\u007f\u0080"
    };
    try (PrintStream out = new PrintStream(args[0], "UTF-8")) {
      for (String s : samples) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        new DataOutputStream(bytes).writeUTF(s);
        byte[] b = bytes.toByteArray();
        StringBuilder line = new StringBuilder();
        int byteHash = 0;
        line.append(b.length == 2 ? "-" : "");
        for (int i = 2; i < b.length; i++) {
          line.append(String.format("%02x", b[i] & 0xff));
          byteHash = 31 * byteHash + b[i];
        }
        line.append(' ').append(Integer.toHexString(byteHash));
        line.append(' ').append(Integer.toHexString(s.hashCode()));
        line.append(' ').append(s.isEmpty() ? "-" : "");
        for (int i = 0; i < s.length(); i++) {
          line.append(String.format("%04x", (int) s.charAt(i)));
        }
        line.append(' ').append(s.isEmpty() ? "-" : "");
        s.codePoints().forEach(cp -> line.append(String.format("%06x,", cp)));
        out.println(line);
      }
    }
  }
}
