import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.Enumeration;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarInputStream;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;
import java.util.zip.Adler32;
import java.util.zip.CRC32;
import java.util.zip.DataFormatException;
import java.util.zip.Deflater;
import java.util.zip.DeflaterOutputStream;
import java.util.zip.GZIPInputStream;
import java.util.zip.GZIPOutputStream;
import java.util.zip.Inflater;
import java.util.zip.InflaterInputStream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipInputStream;
import java.util.zip.ZipOutputStream;

/**
 * java.util.zip and java.util.jar: checksums, Deflater bytes over levels, strategies, flushes
 * and dictionaries, GZIP, zip and jar archives written (their bytes' CRC, under TZ=UTC) and read
 * back by ZipFile, ZipInputStream, JarFile and JarInputStream, and damaged input.
 */
public class ZipStreams {
  static byte[] sample(int n, int seed) {
    byte[] b = new byte[n];
    long x = seed;
    for (int i = 0; i < n; i++) {
      x = x * 6364136223846793005L + 1442695040888963407L;
      // Text-like: a small alphabet with runs, so every level compresses differently.
      b[i] = (byte) ("abcdefgh ijk\n".charAt((int) ((x >>> 33) % 13)));
      if ((i & 255) < 40) {
        b[i] = (byte) (i >> 8);
      }
    }
    return b;
  }

  static String crc(byte[] b, int off, int len) {
    CRC32 c = new CRC32();
    c.update(b, off, len);
    return Long.toHexString(c.getValue());
  }

  static byte[] readAll(InputStream in) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] buf = new byte[333];
    for (int n; (n = in.read(buf)) != -1;) {
      out.write(buf, 0, n);
    }
    return out.toByteArray();
  }

  static byte[] deflate(byte[] data, int level, int strategy, boolean nowrap, int flush,
      int chunk, byte[] dict) {
    Deflater d = new Deflater(level, nowrap);
    d.setStrategy(strategy);
    if (dict != null) {
      d.setDictionary(dict);
    }
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] buf = new byte[chunk];
    for (int at = 0; at < data.length; at += 1000) {
      d.setInput(data, at, Math.min(1000, data.length - at));
      while (!d.needsInput()) {
        out.write(buf, 0, d.deflate(buf, 0, buf.length, Deflater.NO_FLUSH));
      }
      if (flush != Deflater.NO_FLUSH) {
        int n;
        do {
          n = d.deflate(buf, 0, buf.length, flush);
          out.write(buf, 0, n);
        } while (n == buf.length);
      }
    }
    d.finish();
    while (!d.finished()) {
      out.write(buf, 0, d.deflate(buf));
    }
    System.out.println("  in " + d.getBytesRead() + " out " + d.getBytesWritten() + " adler "
        + Integer.toHexString(d.getAdler()));
    d.end();
    return out.toByteArray();
  }

  static byte[] inflate(byte[] packed, boolean nowrap, byte[] dict, int size)
      throws DataFormatException {
    Inflater inf = new Inflater(nowrap);
    inf.setInput(packed);
    byte[] out = new byte[size];
    int n = 0;
    while (!inf.finished()) {
      int got = inf.inflate(out, n, Math.min(777, out.length - n));
      if (got == 0 && inf.needsDictionary()) {
        System.out.println("  needs dictionary " + Integer.toHexString(inf.getAdler()));
        inf.setDictionary(dict);
      }
      n += got;
    }
    System.out.println("  inflated " + n + " remaining " + inf.getRemaining() + " read "
        + inf.getBytesRead());
    inf.end();
    return out;
  }

  static void checksums() {
    byte[] data = sample(5000, 1);
    CRC32 c = new CRC32();
    Adler32 a = new Adler32();
    System.out.println("empty " + c.getValue() + " " + a.getValue());
    c.update(data, 0, data.length);
    a.update(data, 0, data.length);
    System.out.println("crc " + Long.toHexString(c.getValue()) + " adler "
        + Long.toHexString(a.getValue()));
    c.reset();
    for (byte b : data) {
      c.update(b);
    }
    System.out.println("byte by byte " + Long.toHexString(c.getValue()));
    c.update(java.nio.ByteBuffer.wrap(data, 10, 100));
    System.out.println("buffer " + Long.toHexString(c.getValue()));
    try {
      c.update(data, 4990, 20);
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("bounds " + e);
    }
  }

  static void deflaters() throws DataFormatException {
    byte[] data = sample(20000, 2);
    byte[] dict = sample(300, 3);
    int[][] modes = {
      {-1, 0, 0, 0, 512}, {0, 0, 0, 0, 512}, {1, 0, 0, 0, 100}, {5, 0, 1, 0, 4096},
      {9, 0, 0, 0, 7}, {6, Deflater.FILTERED, 0, 0, 512}, {6, Deflater.HUFFMAN_ONLY, 1, 0, 512},
      {6, 0, 0, Deflater.SYNC_FLUSH, 512}, {3, 0, 1, Deflater.FULL_FLUSH, 64},
      {9, 0, 0, Deflater.SYNC_FLUSH, 5000},
    };
    for (int[] m : modes) {
      boolean nowrap = m[2] == 1;
      System.out.println("level " + m[0] + " strategy " + m[1] + " nowrap " + nowrap + " flush "
          + m[3] + " chunk " + m[4]);
      byte[] packed = deflate(data, m[0], m[1], nowrap, m[3], m[4], null);
      System.out.println("  " + packed.length + " bytes crc " + crc(packed, 0, packed.length));
      byte[] back = inflate(packed, nowrap, null, data.length);
      System.out.println("  same " + java.util.Arrays.equals(back, data));
    }
    // Every level and strategy, wrapped and raw: the bytes' CRC.
    byte[] table = sample(6000, 8);
    for (int level = -1; level <= 9; level++) {
      StringBuilder line = new StringBuilder("table level " + level + ":");
      for (int strategy = 0; strategy <= 2; strategy++) {
        for (int raw = 0; raw <= 1; raw++) {
          Deflater t = new Deflater(level, raw == 1);
          t.setStrategy(strategy);
          t.setInput(table);
          t.finish();
          byte[] out = new byte[8000];
          int n = 0;
          while (!t.finished()) {
            n += t.deflate(out, n, Math.min(97, out.length - n));
          }
          t.end();
          line.append(' ').append(n).append('/').append(crc(out, 0, n));
        }
      }
      System.out.println(line);
    }
    System.out.println("dictionary");
    byte[] packed = deflate(data, 6, 0, false, 0, 512, dict);
    System.out.println("  " + packed.length + " bytes crc " + crc(packed, 0, packed.length));
    System.out.println("  same " + java.util.Arrays.equals(inflate(packed, false, dict,
        data.length), data));
    Deflater d = new Deflater();
    d.setLevel(9);
    d.setInput(data);
    d.finish();
    byte[] buf = new byte[30000];
    int n = 0;
    while (!d.finished()) {
      n += d.deflate(buf, n, buf.length - n);
    }
    System.out.println("set level 9: " + n + " " + crc(buf, 0, n));
    try {
      d.setLevel(10);
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    d.end();
    try {
      d.deflate(buf);
    } catch (NullPointerException e) {
      System.out.println("ended deflater: NullPointerException");
    }
    byte[][] bad = {{1, 2, 3, 4, 5}, {0x78, (byte) 0x9c, (byte) 0xff, (byte) 0xff, 0, 0},
      {0x78, (byte) 0x9c, 0x4b, 0x4c, 0x4a, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00}};
    for (byte[] b : bad) {
      Inflater inf = new Inflater();
      inf.setInput(b);
      try {
        int got = inf.inflate(new byte[100]);
        System.out.println("inflated " + got + " finished " + inf.finished());
      } catch (DataFormatException e) {
        System.out.println(e);
      }
      inf.end();
    }
  }

  static void gzip() throws IOException {
    byte[] data = sample(70000, 4);
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    GZIPOutputStream gz = new GZIPOutputStream(bytes);
    gz.write(data, 0, 1000);
    gz.write(data, 1000, data.length - 1000);
    gz.close();
    byte[] packed = bytes.toByteArray();
    // The header's OS byte (index 9) is 0 on Java 8 and 255 on java 17: left out of the CRC.
    System.out.println("gzip " + packed.length + " header " + crc(packed, 0, 9) + " body "
        + crc(packed, 10, packed.length - 10));
    byte[] two = new byte[packed.length * 2];
    System.arraycopy(packed, 0, two, 0, packed.length);
    System.arraycopy(packed, 0, two, packed.length, packed.length);
    byte[] back = readAll(new GZIPInputStream(new ByteArrayInputStream(two)));
    System.out.println("two members " + back.length + " " + crc(back, 0, back.length));
    byte[] bad = packed.clone();
    bad[bad.length - 5] ^= 1;
    try {
      readAll(new GZIPInputStream(new ByteArrayInputStream(bad)));
    } catch (IOException e) {
      System.out.println(e);
    }
    try {
      new GZIPInputStream(new ByteArrayInputStream(data));
    } catch (IOException e) {
      System.out.println(e);
    }
    try {
      readAll(new GZIPInputStream(new ByteArrayInputStream(packed, 0, packed.length / 2)));
    } catch (IOException e) {
      System.out.println(e);
    }
    ByteArrayOutputStream z = new ByteArrayOutputStream();
    DeflaterOutputStream dos = new DeflaterOutputStream(z);
    dos.write(data);
    dos.close();
    byte[] zb = z.toByteArray();
    System.out.println("zlib stream " + zb.length + " " + crc(zb, 0, zb.length));
    byte[] unz = readAll(new InflaterInputStream(new ByteArrayInputStream(zb)));
    System.out.println("inflater stream " + unz.length + " " + crc(unz, 0, unz.length));
  }

  static final long TIME = 1700000000000L;

  static byte[] writeZip() throws IOException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    ZipOutputStream zip = new ZipOutputStream(bytes);
    zip.setComment("archive comment");
    ZipEntry dir = new ZipEntry("dir/");
    dir.setTime(TIME);
    zip.putNextEntry(dir);
    zip.closeEntry();
    ZipEntry a = new ZipEntry("dir/a.txt");
    a.setTime(TIME + 1234);
    a.setComment("first");
    zip.putNextEntry(a);
    zip.write(sample(3000, 5));
    byte[] stored = sample(500, 6);
    ZipEntry s = new ZipEntry("stored.bin");
    s.setMethod(ZipEntry.STORED);
    s.setSize(stored.length);
    CRC32 c = new CRC32();
    c.update(stored, 0, stored.length);
    s.setCrc(c.getValue());
    s.setTime(TIME);
    zip.putNextEntry(s);
    zip.write(stored);
    ZipEntry u = new ZipEntry("ünïcödé/€.txt");
    u.setTime(TIME);
    u.setExtra(new byte[] {0x34, 0x12, 2, 0, 7, 7});
    zip.putNextEntry(u);
    zip.write("hello".getBytes("UTF-8"));
    ZipEntry old = new ZipEntry("old.txt");
    old.setTime(0);
    zip.putNextEntry(old);
    zip.write(1);
    try {
      zip.putNextEntry(new ZipEntry("old.txt"));
    } catch (IOException e) {
      System.out.println(e);
    }
    zip.close();
    byte[] b = bytes.toByteArray();
    System.out.println("zip " + b.length + " bytes crc " + crc(b, 0, b.length));
    return b;
  }

  static void describe(ZipEntry e) {
    System.out.println("  " + e.getName() + " size " + e.getSize() + " csize "
        + e.getCompressedSize() + " crc " + Long.toHexString(e.getCrc()) + " method "
        + e.getMethod() + " time " + e.getTime() + " dir " + e.isDirectory() + " comment "
        + e.getComment() + " extra " + (e.getExtra() == null ? -1 : e.getExtra().length));
  }

  static void readZip(byte[] archive) throws IOException {
    File file = new File("streams.zip");
    try (FileOutputStream out = new FileOutputStream(file)) {
      out.write(archive);
    }
    ZipFile zf = new ZipFile(file);
    System.out.println("ZipFile " + zf.size() + " comment " + zf.getComment());
    for (Enumeration<? extends ZipEntry> en = zf.entries(); en.hasMoreElements();) {
      ZipEntry e = en.nextElement();
      describe(e);
      byte[] data = readAll(zf.getInputStream(e));
      System.out.println("    data " + data.length + " " + crc(data, 0, data.length));
    }
    System.out.println("  missing " + zf.getEntry("nothing"));
    System.out.println("  dir without slash " + (zf.getEntry("dir") != null));
    zf.close();
    try {
      zf.entries();
    } catch (IllegalStateException e) {
      System.out.println(e);
    }
    ZipInputStream zin = new ZipInputStream(new ByteArrayInputStream(archive));
    System.out.println("ZipInputStream");
    for (ZipEntry e; (e = zin.getNextEntry()) != null;) {
      byte[] data = readAll(zin);
      describe(e);
      System.out.println("    data " + data.length + " " + crc(data, 0, data.length));
    }
    zin.close();
  }

  static void damaged(byte[] archive) throws IOException {
    String[][] files = {{"empty.zip", ""}, {"text.zip", "not a zip file at all, no"}};
    for (String[] f : files) {
      try (FileOutputStream out = new FileOutputStream(f[0])) {
        out.write(f[1].getBytes("UTF-8"));
      }
      try {
        new ZipFile(f[0]);
      } catch (IOException e) {
        System.out.println(f[0] + ": " + e);
      }
    }
    try {
      new ZipFile(new File("no-such.zip"));
    } catch (IOException e) {
      // java 17 throws NoSuchFileException, Java 8 FileNotFoundException.
      System.out.println("missing: an IOException");
    }
    byte[] broken = archive.clone();
    // A byte of the deflated data of dir/a.txt (right after its 39-byte local header).
    broken[30 + 4 + 30 + 9 + 40] ^= 0x55;
    try {
      ZipInputStream zin = new ZipInputStream(new ByteArrayInputStream(broken));
      for (ZipEntry e; (e = zin.getNextEntry()) != null;) {
        readAll(zin);
        System.out.println("  read " + e.getName());
      }
    } catch (IOException e) {
      System.out.println("stream: " + e);
    }
    try {
      ZipInputStream zin = new ZipInputStream(new ByteArrayInputStream(archive, 0, 200));
      for (ZipEntry e; (e = zin.getNextEntry()) != null;) {
        readAll(zin);
        System.out.println("  read " + e.getName());
      }
    } catch (IOException e) {
      System.out.println("truncated stream: " + e);
    }
  }

  static void jars() throws IOException {
    Manifest man = new Manifest();
    Attributes main = man.getMainAttributes();
    main.put(Attributes.Name.MANIFEST_VERSION, "1.0");
    main.put(Attributes.Name.MAIN_CLASS, "pkg.Main");
    main.putValue("Long-Value", "0123456789012345678901234567890123456789012345678901234567890123456789");
    Attributes section = new Attributes();
    section.putValue("Sealed", "true");
    man.getEntries().put("pkg/", section);
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    JarOutputStream jar = new JarOutputStream(bytes, man);
    JarEntry e = new JarEntry("pkg/Main.class");
    e.setTime(TIME);
    jar.putNextEntry(e);
    jar.write(sample(800, 7));
    jar.close();
    byte[] b = bytes.toByteArray();
    // The manifest entry's time is the current time: its local header and central record hold
    // it, so only the data after the manifest's local header is compared.
    System.out.println("jar " + b.length + " bytes");
    try (FileOutputStream out = new FileOutputStream("streams.jar")) {
      out.write(b);
    }
    JarFile jf = new JarFile("streams.jar");
    Manifest read = jf.getManifest();
    System.out.println("Main-Class " + read.getMainAttributes().getValue("Main-Class"));
    for (Enumeration<JarEntry> en = jf.entries(); en.hasMoreElements();) {
      JarEntry je = en.nextElement();
      System.out.println("  " + je.getName() + " " + je.getSize() + " attributes "
          + (je.getAttributes() == null ? null : je.getAttributes().keySet()));
    }
    System.out.println("  jar entry " + jf.getJarEntry("pkg/Main.class").getCrc());
    jf.close();
    JarInputStream jin = new JarInputStream(new ByteArrayInputStream(b));
    System.out.println("JarInputStream manifest "
        + jin.getManifest().getMainAttributes().getValue("Long-Value"));
    for (JarEntry je; (je = jin.getNextJarEntry()) != null;) {
      System.out.println("  " + je.getName() + " " + readAll(jin).length);
    }
    jin.close();
    // jar: URLs: parsed, resolved within the entry path, and opened.
    java.net.URL u = new java.net.URL("jar:file:/tmp/a.jar!/p/q/r.txt");
    System.out.println(u + " " + u.getProtocol() + " " + u.getFile());
    System.out.println(new java.net.URL(u, "s.txt") + " " + new java.net.URL(u, "../t.txt") + " "
        + new java.net.URL(u, "/abs.txt") + " " + new java.net.URL(u, "x#frag"));
    java.net.URL entry = new java.net.URL("jar:file:" + new File("streams.jar").getAbsolutePath()
        + "!/pkg/Main.class");
    InputStream in = entry.openStream();
    System.out.println("through a jar: URL " + readAll(in).length);
    in.close();
    try {
      new java.net.URL(entry, "none").openStream();
    } catch (IOException missing) {
      System.out.println("missing entry: " + missing.getClass().getName());
    }
  }

  static void debianJar() throws IOException {
    File f = new File("/usr/share/java/commons-cli.jar");
    if (!f.exists()) {
      System.out.println("no commons-cli.jar");
      return;
    }
    JarFile jf = new JarFile(f);
    int count = 0;
    long sum = 0;
    for (Enumeration<JarEntry> en = jf.entries(); en.hasMoreElements();) {
      JarEntry je = en.nextElement();
      byte[] data = readAll(jf.getInputStream(je));
      CRC32 c = new CRC32();
      c.update(data, 0, data.length);
      if (c.getValue() != je.getCrc() || data.length != je.getSize()) {
        System.out.println("mismatch " + je.getName());
      }
      count++;
      sum += data.length;
    }
    System.out.println("commons-cli entries checked: " + (count > 10) + " " + (sum > 10000));
    jf.close();
  }

  public static void main(String[] args) throws Exception {
    checksums();
    deflaters();
    gzip();
    byte[] archive = writeZip();
    readZip(archive);
    damaged(archive);
    jars();
    debianJar();
  }
}
