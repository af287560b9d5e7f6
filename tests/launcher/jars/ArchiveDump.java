import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.Enumeration;
import java.util.zip.CRC32;
import java.util.zip.GZIPInputStream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipInputStream;

/**
 * Prints each archive's entries with the CRC-32 of their data, read by ZipFile and by
 * ZipInputStream ("name.gz": the GZIP stream's length and CRC).
 */
public class ArchiveDump {
  static String digest(InputStream in) throws IOException {
    CRC32 crc = new CRC32();
    byte[] buf = new byte[4096];
    long total = 0;
    for (int n; (n = in.read(buf)) != -1;) {
      crc.update(buf, 0, n);
      total += n;
    }
    return total + "/" + Long.toHexString(crc.getValue());
  }

  public static void main(String[] args) throws Exception {
    for (String name : args) {
      try {
        if (name.endsWith(".gz")) {
          try (InputStream in = new GZIPInputStream(new FileInputStream(name))) {
            System.out.println(name + ": " + digest(in));
          }
          continue;
        }
        try (ZipFile zf = new ZipFile(name)) {
          System.out.println(name + " by ZipFile, comment " + zf.getComment());
          for (Enumeration<? extends ZipEntry> e = zf.entries(); e.hasMoreElements();) {
            ZipEntry entry = e.nextElement();
            System.out.println("  " + entry.getName() + " " + entry.getMethod() + " "
                + entry.getSize() + " " + Long.toHexString(entry.getCrc()) + " "
                + digest(zf.getInputStream(entry)));
          }
        }
        try (ZipInputStream in = new ZipInputStream(new FileInputStream(name))) {
          System.out.println(name + " by ZipInputStream");
          for (ZipEntry entry; (entry = in.getNextEntry()) != null;) {
            System.out.println("  " + entry.getName() + " " + entry.getMethod() + " "
                + digest(in) + " " + entry.getSize() + " " + Long.toHexString(entry.getCrc()));
          }
        }
      } catch (IOException e) {
        System.out.println(name + ": " + e);
      }
    }
  }
}
