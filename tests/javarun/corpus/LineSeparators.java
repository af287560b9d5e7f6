import java.io.BufferedWriter;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.PrintStream;
import java.io.PrintWriter;

/**
 * The line separator that "line.separator" names, as every writer of lines ends a line with it:
 * System.out's println of each kind, a PrintStream and a PrintWriter of the program's own, and
 * BufferedWriter.newLine. The bytes of each are printed as numbers, so that any separator
 * (also an empty one) shows on standard output.
 */
public class LineSeparators {
  private static String bytes(ByteArrayOutputStream buffer) {
    StringBuilder text = new StringBuilder();
    for (byte b : buffer.toByteArray()) {
      text.append(' ').append(b & 0xff);
    }
    return text.toString();
  }

  public static void main(String[] args) throws IOException {
    String separator = System.lineSeparator();
    System.out.println("length " + separator.length() + " same "
        + separator.equals(System.getProperty("line.separator")));
    System.out.println();
    System.out.println(true);
    System.out.println('c');
    System.out.println(1);
    System.out.println(2L);
    System.out.println(1.5f);
    System.out.println(2.5);
    System.out.println(new char[] {'a', 'b'});
    System.out.println((String) null);
    System.out.println((Object) "object");
    System.out.print("embedded\nnewline");
    System.out.println();

    ByteArrayOutputStream buffer = new ByteArrayOutputStream();
    PrintStream stream = new PrintStream(buffer, false, "UTF-8");
    stream.println("s");
    stream.println(7);
    stream.flush();
    System.out.println("PrintStream" + bytes(buffer));

    buffer.reset();
    PrintWriter writer = new PrintWriter(new OutputStreamWriter(buffer, "UTF-8"));
    writer.println("w");
    writer.println();
    writer.flush();
    System.out.println("PrintWriter" + bytes(buffer));

    buffer.reset();
    BufferedWriter lines = new BufferedWriter(new OutputStreamWriter(buffer, "UTF-8"));
    lines.write("b");
    lines.newLine();
    lines.flush();
    System.out.println("BufferedWriter" + bytes(buffer));
  }
}
