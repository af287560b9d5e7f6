import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.zip.Adler32;

/** Prints the Adler-32 checksum of each file, one unsigned decimal a line. */
public final class Adler {
  private Adler() {}

  public static void main(String[] args) throws Exception {
    StringBuilder out = new StringBuilder();
    for (String f : args) {
      Adler32 a = new Adler32();
      a.update(Files.readAllBytes(Paths.get(f)));
      out.append(a.getValue()).append('\n');
    }
    System.out.print(out);
  }
}
