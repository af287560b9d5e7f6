import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;

/**
 * A program of the read-standard-input kind: lines of numbers and words through
 * BufferedReader over InputStreamReader over System.in, which is first set to a file the
 * program writes (the corpus runs without standard input of its own).
 */
public class StdinLines {
  public static void main(String[] args) throws IOException {
    try (FileOutputStream out = new FileOutputStream("input.txt")) {
      out.write("3 4\n-12 7 x\n\nübung 5\r\n2147483647 1\nlast line without newline 9".getBytes(
          "UTF-8"));
    }
    InputStream original = System.in;
    System.setIn(new FileInputStream("input.txt"));
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, "UTF-8"));
    long sum = 0;
    int lines = 0;
    int words = 0;
    String line;
    while ((line = in.readLine()) != null) {
      lines++;
      int start = 0;
      for (int i = 0; i <= line.length(); i++) {
        if (i == line.length() || line.charAt(i) == ' ') {
          if (i > start) {
            String word = line.substring(start, i);
            words++;
            try {
              sum += Integer.parseInt(word);
            } catch (NumberFormatException e) {
              System.out.println("not a number: " + word + " (" + word.length() + " chars)");
            }
          }
          start = i + 1;
        }
      }
    }
    System.out.println(lines + " lines, " + words + " words, sum " + sum + ", at the end "
        + in.readLine() + " " + System.in.read());
    in.close();
    System.setIn(original);
    System.out.println("restored " + (System.in == original));
  }
}
