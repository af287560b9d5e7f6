import java.io.FileOutputStream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

/** Writes an archive of the given number of small entries, times fixed, half of them stored. */
public class ZipWrite {
  public static void main(String[] args) throws Exception {
    int count = Integer.parseInt(args[1]);
    try (ZipOutputStream zip = new ZipOutputStream(new FileOutputStream(args[0]))) {
      zip.setComment("written with " + count + " entries");
      for (int i = 0; i < count; i++) {
        byte[] data = ("entry " + i + "\n").getBytes("UTF-8");
        ZipEntry e = new ZipEntry("e/" + i + ".txt");
        e.setTime(1700000000000L + i * 2000L);
        if (i % 2 == 1) {
          java.util.zip.CRC32 crc = new java.util.zip.CRC32();
          crc.update(data, 0, data.length);
          e.setMethod(ZipEntry.STORED);
          e.setSize(data.length);
          e.setCrc(crc.getValue());
        }
        zip.putNextEntry(e);
        zip.write(data);
        zip.closeEntry();
      }
    }
  }
}
