import java.io.IOException;
import java.io.InputStream;

/**
 * Reads its real standard input byte by byte and in blocks: counts lines and bytes, sums the
 * numbers it finds, echoes each line reversed, and sees the end of input twice.
 */
public class StdinEcho {
  public static void main(String[] args) throws IOException {
    InputStream in = System.in;
    int first = in.read();
    System.out.println("first byte " + first);
    byte[] block = new byte[4096];
    StringBuilder text = new StringBuilder();
    text.append((char) first);
    int n;
    int reads = 0;
    while ((n = in.read(block, 0, 7)) > 0) {
      reads++;
      text.append(new String(block, 0, n, "UTF-8"));
    }
    System.out.println("end " + n + " " + in.read() + " " + (reads > 0));
    String all = text.toString();
    int lines = 0;
    long sum = 0;
    int start = 0;
    for (int i = 0; i <= all.length(); i++) {
      if (i == all.length() || all.charAt(i) == '\n') {
        if (i == all.length() && start == i) {
          break;
        }
        String line = all.substring(start, i);
        lines++;
        System.out.println(lines + ": " + new StringBuilder(line).reverse());
        // Words split by hand: our String has no regular expressions.
        int from = 0;
        for (int j = 0; j <= line.length(); j++) {
          if (j == line.length() || line.charAt(j) == ' ') {
            try {
              sum += Long.parseLong(line.substring(from, j).trim());
            } catch (NumberFormatException e) {
              // Words that are not numbers count as nothing.
            }
            from = j + 1;
          }
        }
        start = i + 1;
      }
    }
    System.out.println(lines + " lines, " + all.length() + " chars, sum " + sum);
  }
}
