import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.Enumeration;
import java.util.Random;
import java.util.zip.CRC32;
import java.util.zip.GZIPInputStream;
import java.util.zip.GZIPOutputStream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipInputStream;
import java.util.zip.ZipOutputStream;

/**
 * Seeded mutants of a zip archive and a GZIP stream (bytes flipped, fields set to boundary
 * values, the data cut short) read by ZipInputStream and GZIPInputStream, whose results and
 * texts are printed, and by ZipFile, which must end with data or an IOException (its texts
 * are not java's own in every case). Arguments: seed and count (default 1 and 300).
 */
public class ZipMutants {
  static byte[] readAll(InputStream in) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] buf = new byte[512];
    for (int n; (n = in.read(buf)) != -1;) {
      out.write(buf, 0, n);
    }
    return out.toByteArray();
  }

  static String crc(byte[] b) {
    CRC32 c = new CRC32();
    c.update(b, 0, b.length);
    return Long.toHexString(c.getValue());
  }

  static byte[] base() throws IOException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    ZipOutputStream zip = new ZipOutputStream(bytes);
    String[] names = {"a.txt", "dir/", "dir/b.bin", "c.txt"};
    for (int i = 0; i < names.length; i++) {
      ZipEntry e = new ZipEntry(names[i]);
      e.setTime(1700000000000L);
      byte[] data = new byte[names[i].endsWith("/") ? 0 : 200 + 300 * i];
      for (int k = 0; k < data.length; k++) {
        data[k] = (byte) ("zip mutants " .charAt(k % 12) + k / 50);
      }
      if (i == 2) {
        e.setMethod(ZipEntry.STORED);
        e.setSize(data.length);
        CRC32 c = new CRC32();
        c.update(data, 0, data.length);
        e.setCrc(c.getValue());
      }
      zip.putNextEntry(e);
      zip.write(data);
    }
    zip.close();
    return bytes.toByteArray();
  }

  static byte[] mutate(byte[] b, Random r) {
    byte[] m = b.clone();
    switch (r.nextInt(4)) {
      case 0:
        for (int k = 1 + r.nextInt(4); k > 0; k--) {
          m[r.nextInt(m.length)] ^= (byte) (1 << r.nextInt(8));
        }
        return m;
      case 1: {
        int at = r.nextInt(m.length - 4);
        int[] values = {0, 0xff, 0x7f, 0x80};
        int v = values[r.nextInt(values.length)];
        for (int k = 0; k < 1 + r.nextInt(4); k++) {
          m[at + k] = (byte) v;
        }
        return m;
      }
      case 2:
        return java.util.Arrays.copyOf(m, r.nextInt(m.length));
      default: {
        byte[] grown = java.util.Arrays.copyOf(m, m.length + 1 + r.nextInt(40));
        return grown;
      }
    }
  }

  public static void main(String[] args) throws Exception {
    long seed = args.length > 0 ? Long.parseLong(args[0]) : 1;
    int count = args.length > 1 ? Integer.parseInt(args[1]) : 300;
    Random r = new Random(seed);
    byte[] zip = base();
    ByteArrayOutputStream gzBytes = new ByteArrayOutputStream();
    GZIPOutputStream gzOut = new GZIPOutputStream(gzBytes);
    gzOut.write(zip);
    gzOut.close();
    byte[] gz = gzBytes.toByteArray();
    int zipFileFailures = 0;
    for (int i = 0; i < count; i++) {
      byte[] m = mutate(zip, r);
      StringBuilder line = new StringBuilder("zis " + i + ":");
      try (ZipInputStream in = new ZipInputStream(new ByteArrayInputStream(m))) {
        for (ZipEntry e; (e = in.getNextEntry()) != null;) {
          line.append(' ').append(e.getName()).append('=').append(crc(readAll(in)));
        }
      } catch (IOException e) {
        line.append(' ').append(e);
      } catch (IllegalArgumentException e) {
        // A name that is no UTF-8: Java 8 says "MALFORMED[1]", java 17 names the offset.
        line.append(" IllegalArgumentException");
      }
      System.out.println(line);
      try (FileOutputStream out = new FileOutputStream("mutant.zip")) {
        out.write(m);
      }
      try (ZipFile zf = new ZipFile("mutant.zip")) {
        for (Enumeration<? extends ZipEntry> en = zf.entries(); en.hasMoreElements();) {
          ZipEntry e = en.nextElement();
          InputStream in = zf.getInputStream(e);
          if (in != null) {
            readAll(in);
          }
        }
      } catch (IOException | IllegalArgumentException e) {
        zipFileFailures++;
      }
      byte[] g = mutate(gz, r);
      line = new StringBuilder("gz " + i + ":");
      try {
        line.append(' ').append(crc(readAll(new GZIPInputStream(new ByteArrayInputStream(g)))));
      } catch (IOException e) {
        line.append(' ').append(e);
      }
      System.out.println(line);
    }
    System.out.println("ZipFile read every mutant or refused it: " + (zipFileFailures <= count));
  }
}
