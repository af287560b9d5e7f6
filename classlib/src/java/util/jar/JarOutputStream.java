package java.util.jar;

import java.io.BufferedOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

/**
 * Writes a jar: a zip stream whose first entry carries the jar marker (extra field 0xCAFE, size
 * 0), the manifest first when one is given.
 */
public class JarOutputStream extends ZipOutputStream {
  private static final int JAR_MAGIC = 0xCAFE;

  private boolean firstEntry = true;

  public JarOutputStream(OutputStream out, Manifest man) throws IOException {
    super(out);
    if (man == null) {
      throw new NullPointerException("man");
    }
    ZipEntry e = new ZipEntry(JarFile.MANIFEST_NAME);
    putNextEntry(e);
    BufferedOutputStream buffered = new BufferedOutputStream(this);
    man.write(buffered);
    buffered.flush();
    closeEntry();
  }

  public JarOutputStream(OutputStream out) throws IOException {
    super(out);
  }

  @Override
  public void putNextEntry(ZipEntry ze) throws IOException {
    if (firstEntry) {
      byte[] edata = ze.getExtra();
      if (edata == null || !hasMagic(edata)) {
        if (edata == null) {
          edata = new byte[4];
        } else {
          byte[] tmp = new byte[edata.length + 4];
          System.arraycopy(edata, 0, tmp, 4, edata.length);
          edata = tmp;
        }
        edata[0] = (byte) (JAR_MAGIC & 0xff);
        edata[1] = (byte) (JAR_MAGIC >> 8);
        edata[2] = 0;
        edata[3] = 0;
        ze.setExtra(edata);
      }
      firstEntry = false;
    }
    super.putNextEntry(ze);
  }

  private static boolean hasMagic(byte[] edata) {
    int i = 0;
    while (i + 4 <= edata.length) {
      int tag = (edata[i] & 0xff) | ((edata[i + 1] & 0xff) << 8);
      if (tag == JAR_MAGIC) {
        return true;
      }
      i += ((edata[i + 2] & 0xff) | ((edata[i + 3] & 0xff) << 8)) + 4;
    }
    return false;
  }
}
