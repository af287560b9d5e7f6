package java.util.jar;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.util.Enumeration;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * A zip file read as a jar: its entries are JarEntry objects and its manifest is
 * META-INF/MANIFEST.MF (found in any letter case). Signatures are not verified.
 */
public class JarFile extends ZipFile {
  public static final String MANIFEST_NAME = "META-INF/MANIFEST.MF";

  private Manifest manifest;
  private boolean manifestRead;

  public JarFile(String name) throws IOException {
    this(new File(name), true, ZipFile.OPEN_READ);
  }

  public JarFile(String name, boolean verify) throws IOException {
    this(new File(name), verify, ZipFile.OPEN_READ);
  }

  public JarFile(File file) throws IOException {
    this(file, true, ZipFile.OPEN_READ);
  }

  public JarFile(File file, boolean verify) throws IOException {
    this(file, verify, ZipFile.OPEN_READ);
  }

  public JarFile(File file, boolean verify, int mode) throws IOException {
    super(file, mode);
  }

  /** The manifest, or null when the jar has none. */
  public Manifest getManifest() throws IOException {
    synchronized (this) {
      if (!manifestRead) {
        ZipEntry entry = getManifestEntry();
        if (entry != null) {
          InputStream in = super.getInputStream(entry);
          try {
            manifest = new Manifest(in);
          } finally {
            in.close();
          }
        }
        manifestRead = true;
      }
      return manifest;
    }
  }

  private ZipEntry getManifestEntry() {
    ZipEntry entry = super.getEntry(MANIFEST_NAME);
    if (entry == null) {
      for (Enumeration<? extends ZipEntry> e = super.entries(); e.hasMoreElements();) {
        ZipEntry next = e.nextElement();
        if (next.getName().equalsIgnoreCase(MANIFEST_NAME)) {
          return next;
        }
      }
    }
    return entry;
  }

  public JarEntry getJarEntry(String name) {
    return (JarEntry) getEntry(name);
  }

  @Override
  public ZipEntry getEntry(String name) {
    ZipEntry ze = super.getEntry(name);
    return ze == null ? null : new JarFileEntry(ze);
  }

  @Override
  public Enumeration<JarEntry> entries() {
    final Enumeration<? extends ZipEntry> zipEntries = super.entries();
    return new Enumeration<JarEntry>() {
      @Override
      public boolean hasMoreElements() {
        return zipEntries.hasMoreElements();
      }

      @Override
      public JarEntry nextElement() {
        return new JarFileEntry(zipEntries.nextElement());
      }
    };
  }

  /** The entries in the order of the central directory, as a stream. */
  @Override
  public java.util.stream.Stream<JarEntry> stream() {
    final Enumeration<JarEntry> entries = entries();
    java.util.Iterator<JarEntry> it = new java.util.Iterator<JarEntry>() {
      @Override
      public boolean hasNext() {
        return entries.hasMoreElements();
      }

      @Override
      public JarEntry next() {
        return entries.nextElement();
      }
    };
    return java.util.stream.StreamSupport.stream(java.util.Spliterators.spliterator(it, size(),
        java.util.Spliterator.ORDERED | java.util.Spliterator.DISTINCT
            | java.util.Spliterator.IMMUTABLE | java.util.Spliterator.NONNULL), false);
  }

  @Override
  public synchronized InputStream getInputStream(ZipEntry ze) throws IOException {
    return super.getInputStream(ze);
  }

  /** An entry whose attributes come from this jar's manifest. */
  private class JarFileEntry extends JarEntry {
    JarFileEntry(ZipEntry ze) {
      super(ze);
    }

    @Override
    public Attributes getAttributes() throws IOException {
      Manifest man = JarFile.this.getManifest();
      return man != null ? man.getAttributes(getName()) : null;
    }
  }
}
