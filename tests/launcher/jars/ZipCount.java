import java.io.InputStream;
import java.util.Enumeration;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/** Opens each archive named and prints its size, some names and one entry's text. */
public class ZipCount {
  public static void main(String[] args) throws Exception {
    for (String name : args) {
      try (ZipFile zf = new ZipFile(name)) {
        int count = 0;
        String last = null;
        for (Enumeration<? extends ZipEntry> e = zf.entries(); e.hasMoreElements();) {
          last = e.nextElement().getName();
          count++;
        }
        System.out.println(name + ": " + zf.size() + " entries, enumerated " + count + ", last "
            + last);
        ZipEntry entry = zf.getEntry("e/69999.txt");
        if (entry != null) {
          InputStream in = zf.getInputStream(entry);
          byte[] b = new byte[100];
          int n = in.read(b);
          System.out.println("  " + entry.getSize() + " " + new String(b, 0, n, "UTF-8").trim());
        }
      } catch (Exception e) {
        System.out.println(name + ": " + e);
      }
    }
  }
}
