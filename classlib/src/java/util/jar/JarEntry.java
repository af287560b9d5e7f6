package java.util.jar;

import java.io.IOException;
import java.util.zip.ZipEntry;

/** An entry of a jar file: a zip entry with the manifest attributes of its name. */
public class JarEntry extends ZipEntry {
  Attributes attr;

  public JarEntry(String name) {
    super(name);
  }

  public JarEntry(ZipEntry ze) {
    super(ze);
  }

  public JarEntry(JarEntry je) {
    this((ZipEntry) je);
    this.attr = je.attr;
  }

  /** The manifest's section of this entry, or null. */
  public Attributes getAttributes() throws IOException {
    return attr;
  }

  /** Signed jars are not verified: no certificates are known. */
  public java.security.cert.Certificate[] getCertificates() {
    return null;
  }
}
