package java.util.jar;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipInputStream;

/**
 * Reads a jar as a stream: a manifest among the first two entries (after an optional
 * META-INF/ directory entry) is read at construction and not handed out as an entry.
 */
public class JarInputStream extends ZipInputStream {
  private Manifest man;
  private JarEntry first;

  public JarInputStream(InputStream in) throws IOException {
    this(in, true);
  }

  public JarInputStream(InputStream in, boolean verify) throws IOException {
    super(in);
    JarEntry e = (JarEntry) super.getNextEntry();
    if (e != null && e.getName().equalsIgnoreCase("META-INF/")) {
      e = (JarEntry) super.getNextEntry();
    }
    first = checkManifest(e);
  }

  private JarEntry checkManifest(JarEntry e) throws IOException {
    if (e != null && JarFile.MANIFEST_NAME.equalsIgnoreCase(e.getName())) {
      man = new Manifest();
      ByteArrayOutputStream bytes = new ByteArrayOutputStream();
      byte[] buffer = new byte[8192];
      for (int n; (n = read(buffer, 0, buffer.length)) != -1;) {
        bytes.write(buffer, 0, n);
      }
      man.read(new ByteArrayInputStream(bytes.toByteArray()));
      closeEntry();
      return (JarEntry) super.getNextEntry();
    }
    return e;
  }

  public Manifest getManifest() {
    return man;
  }

  @Override
  public ZipEntry getNextEntry() throws IOException {
    JarEntry e;
    if (first == null) {
      e = (JarEntry) super.getNextEntry();
    } else {
      e = first;
      first = null;
    }
    return e;
  }

  public JarEntry getNextJarEntry() throws IOException {
    return (JarEntry) getNextEntry();
  }

  @Override
  public int read(byte[] b, int off, int len) throws IOException {
    return super.read(b, off, len);
  }

  @Override
  protected ZipEntry createZipEntry(String name) {
    JarEntry e = new JarEntry(name);
    if (man != null) {
      e.attr = man.getAttributes(name);
    }
    return e;
  }
}
