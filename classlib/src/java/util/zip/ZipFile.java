package java.util.zip;

import java.io.Closeable;
import java.io.EOFException;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.Iterator;
import java.util.NoSuchElementException;

/**
 * A zip archive read through the zip library: its central directory is read once at opening;
 * entries are found by name or index and their data read as stored, inflated here.
 */
public class ZipFile implements ZipConstants, Closeable {
  public static final int OPEN_READ = 0x1;
  public static final int OPEN_DELETE = 0x4;

  private static final int JZENTRY_NAME = 0;
  private static final int JZENTRY_EXTRA = 1;
  private static final int JZENTRY_COMMENT = 2;

  private long jzfile;
  private final String name;
  private final int total;
  private volatile boolean closeRequested;
  private final ArrayList<Closeable> streams = new ArrayList<>();

  static {
    initIDs();
  }

  public ZipFile(String name) throws IOException {
    this(new File(name), OPEN_READ);
  }

  public ZipFile(File file) throws IOException {
    this(file, OPEN_READ);
  }

  public ZipFile(File file, int mode) throws IOException {
    if ((mode & OPEN_READ) == 0 || (mode & ~(OPEN_READ | OPEN_DELETE)) != 0) {
      throw new IllegalArgumentException("Illegal mode: 0x" + Integer.toHexString(mode));
    }
    String path = file.getPath();
    // The file's own open failure comes first, as "x (No such file or directory)".
    try {
      new FileInputStream(file).close();
    } catch (java.io.FileNotFoundException e) {
      String text = e.getMessage();
      if (text != null && !text.startsWith(path)) {
        throw new java.io.FileNotFoundException(path + " (" + text + ")");
      }
      throw e;
    }
    if (file.length() == 0) {
      throw new ZipException("zip file is empty");
    }
    jzfile = open(path, mode, file.lastModified(), false);
    this.name = path;
    this.total = getTotal(jzfile);
    if ((mode & OPEN_DELETE) != 0) {
      file.delete();
    }
  }

  public String getComment() {
    synchronized (this) {
      ensureOpen();
      byte[] bytes = getCommentBytes(jzfile);
      return bytes == null ? null : ZipUtils.toString(bytes, 0, bytes.length);
    }
  }

  public ZipEntry getEntry(String name) {
    if (name == null) {
      throw new NullPointerException("name");
    }
    synchronized (this) {
      ensureOpen();
      long jzentry = getEntry(jzfile, ZipUtils.getBytes(name), true);
      if (jzentry != 0) {
        ZipEntry ze = getZipEntry(name, jzentry);
        freeEntry(jzfile, jzentry);
        return ze;
      }
    }
    return null;
  }

  public InputStream getInputStream(ZipEntry entry) throws IOException {
    if (entry == null) {
      throw new NullPointerException("entry");
    }
    synchronized (this) {
      ensureOpen();
      long jzentry = getEntry(jzfile, ZipUtils.getBytes(entry.name), false);
      if (jzentry == 0) {
        return null;
      }
      ZipFileInputStream in = new ZipFileInputStream(jzentry);
      switch (getEntryMethod(jzentry)) {
        case ZipEntry.STORED:
          streams.add(in);
          return in;
        case ZipEntry.DEFLATED:
          long size = getEntrySize(jzentry) + 2;
          if (size > 65536) {
            size = 8192;
          }
          if (size <= 0) {
            size = 4096;
          }
          InputStream is = new ZipFileInflaterInputStream(in, (int) size);
          streams.add(is);
          return is;
        default:
          in.close();
          throw new ZipException("invalid compression method");
      }
    }
  }

  public String getName() {
    return name;
  }

  /** The entries in the order of the central directory. */
  public Enumeration<? extends ZipEntry> entries() {
    return new ZipEntryIterator();
  }

  /** The entries in the order of the central directory, as a stream. */
  public java.util.stream.Stream<? extends ZipEntry> stream() {
    synchronized (this) {
      return java.util.stream.StreamSupport.stream(java.util.Spliterators.spliterator(
          new ZipEntryIterator(), size(), java.util.Spliterator.ORDERED
              | java.util.Spliterator.DISTINCT | java.util.Spliterator.IMMUTABLE
              | java.util.Spliterator.NONNULL), false);
    }
  }

  private class ZipEntryIterator implements Enumeration<ZipEntry>, Iterator<ZipEntry> {
    private int i = 0;

    ZipEntryIterator() {
      ensureOpen();
    }

    @Override
    public boolean hasMoreElements() {
      return hasNext();
    }

    @Override
    public boolean hasNext() {
      synchronized (ZipFile.this) {
        ensureOpen();
        return i < total;
      }
    }

    @Override
    public ZipEntry nextElement() {
      return next();
    }

    @Override
    public ZipEntry next() {
      synchronized (ZipFile.this) {
        ensureOpen();
        if (i >= total) {
          throw new NoSuchElementException();
        }
        long jzentry = getNextEntry(jzfile, i++);
        if (jzentry == 0) {
          throw new IllegalStateException("no entry " + (i - 1) + " in " + name);
        }
        ZipEntry ze = getZipEntry(null, jzentry);
        freeEntry(jzfile, jzentry);
        return ze;
      }
    }

    @Override
    public void remove() {
      throw new UnsupportedOperationException();
    }
  }

  /** The entry as found; the name given, or the entry's own when null. */
  ZipEntry getZipEntry(String name, long jzentry) {
    ZipEntry e = new ZipEntry();
    e.flag = getEntryFlag(jzentry);
    if (name != null) {
      e.name = name;
    } else {
      byte[] bname = getEntryBytes(jzentry, JZENTRY_NAME);
      e.name = ZipUtils.toString(bname, 0, bname.length);
    }
    e.xdostime = getEntryTime(jzentry);
    e.crc = getEntryCrc(jzentry);
    e.size = getEntrySize(jzentry);
    e.csize = getEntryCSize(jzentry);
    e.method = getEntryMethod(jzentry);
    byte[] extra = getEntryBytes(jzentry, JZENTRY_EXTRA);
    e.setExtra0(extra, false);
    e.readCentralZip64(extra);
    byte[] bcomm = getEntryBytes(jzentry, JZENTRY_COMMENT);
    if (bcomm != null) {
      e.comment = ZipUtils.toString(bcomm, 0, bcomm.length);
    }
    return e;
  }

  public int size() {
    ensureOpen();
    return total;
  }

  @Override
  public void close() throws IOException {
    if (closeRequested) {
      return;
    }
    closeRequested = true;
    synchronized (this) {
      ArrayList<Closeable> open = new ArrayList<>(streams);
      for (Closeable c : open) {
        c.close();
      }
      streams.clear();
      if (jzfile != 0) {
        long zf = jzfile;
        jzfile = 0;
        close(zf);
      }
    }
  }

  @Override
  protected void finalize() throws IOException {
    close();
  }

  private void ensureOpen() {
    if (closeRequested) {
      throw new IllegalStateException("zip file closed");
    }
    if (jzfile == 0) {
      throw new IllegalStateException("The object is not initialized.");
    }
  }

  private void ensureOpenOrZipException() throws IOException {
    if (closeRequested) {
      throw new ZipException("ZipFile closed");
    }
  }

  /** The stored bytes of one entry. */
  private class ZipFileInputStream extends InputStream {
    private volatile boolean zfisCloseRequested;
    protected long jzentry;
    private long pos;
    protected long rem;
    protected long size;

    ZipFileInputStream(long jzentry) {
      pos = 0;
      rem = getEntryCSize(jzentry);
      size = getEntrySize(jzentry);
      this.jzentry = jzentry;
    }

    @Override
    public int read(byte[] b, int off, int len) throws IOException {
      if (off < 0 || len < 0 || off > b.length - len) {
        throw new IndexOutOfBoundsException();
      }
      synchronized (ZipFile.this) {
        long rem = this.rem;
        long pos = this.pos;
        if (rem == 0) {
          return -1;
        }
        if (len <= 0) {
          return 0;
        }
        if (len > rem) {
          len = (int) rem;
        }
        ensureOpenOrZipException();
        len = ZipFile.read(ZipFile.this.jzfile, jzentry, pos, b, off, len);
        if (len > 0) {
          this.pos = pos + len;
          this.rem = rem - len;
        } else if (len < 0) {
          throw new ZipException("unexpected end of entry data");
        }
      }
      if (rem == 0) {
        close();
      }
      return len;
    }

    @Override
    public int read() throws IOException {
      byte[] b = new byte[1];
      return read(b, 0, 1) == 1 ? b[0] & 0xff : -1;
    }

    @Override
    public long skip(long n) {
      if (n > rem) {
        n = rem;
      }
      if (n < 0) {
        n = 0;
      }
      pos += n;
      rem -= n;
      if (rem == 0) {
        close();
      }
      return n;
    }

    @Override
    public int available() {
      return rem > Integer.MAX_VALUE ? Integer.MAX_VALUE : (int) rem;
    }

    public long size() {
      return size;
    }

    @Override
    public void close() {
      if (zfisCloseRequested) {
        return;
      }
      zfisCloseRequested = true;
      rem = 0;
      synchronized (ZipFile.this) {
        if (jzentry != 0 && ZipFile.this.jzfile != 0) {
          freeEntry(ZipFile.this.jzfile, jzentry);
          jzentry = 0;
        }
        streams.remove(this);
      }
    }
  }

  /** An entry's deflated data inflated; a dummy byte ends the input, as zlib wants. */
  private class ZipFileInflaterInputStream extends InflaterInputStream {
    private volatile boolean closeRequested;
    private boolean eof;
    private final ZipFileInputStream zfin;

    ZipFileInflaterInputStream(ZipFileInputStream zfin, int size) {
      super(zfin, new Inflater(true), size);
      this.zfin = zfin;
    }

    @Override
    public void close() throws IOException {
      if (closeRequested) {
        return;
      }
      closeRequested = true;
      super.close();
      inf.end();
      synchronized (ZipFile.this) {
        streams.remove(this);
      }
    }

    @Override
    protected void fill() throws IOException {
      if (eof) {
        throw new EOFException("Unexpected end of ZLIB input stream");
      }
      len = in.read(buf, 0, buf.length);
      if (len == -1) {
        buf[0] = 0;
        len = 1;
        eof = true;
      }
      inf.setInput(buf, 0, len);
    }

    @Override
    public int available() throws IOException {
      if (closeRequested) {
        return 0;
      }
      long avail = zfin.size() - inf.getBytesWritten();
      return avail > Integer.MAX_VALUE ? Integer.MAX_VALUE : (int) avail;
    }
  }

  private static native void initIDs();

  private static native long open(String name, int mode, long lastModified, boolean usemmap)
      throws IOException;

  private static native int getTotal(long jzfile);

  private static native boolean startsWithLOC(long jzfile);

  private static native long getEntry(long jzfile, byte[] name, boolean addSlash);

  private static native void freeEntry(long jzfile, long jzentry);

  private static native long getNextEntry(long jzfile, int i);

  private static native void close(long jzfile);

  private static native int read(long jzfile, long jzentry, long pos, byte[] b, int off, int len);

  private static native byte[] getCommentBytes(long jzfile);

  private static native byte[] getEntryBytes(long jzentry, int type);

  private static native int getEntryFlag(long jzentry);

  private static native int getEntryMethod(long jzentry);

  private static native long getEntrySize(long jzentry);

  private static native long getEntryCSize(long jzentry);

  private static native long getEntryCrc(long jzentry);

  private static native long getEntryTime(long jzentry);

  private static native String getZipMessage(long jzfile);

  /** Whether the archive starts with a local header (not, say, a script before it). */
  boolean startsWithLocHeader() {
    return startsWithLOC(jzfile);
  }

  /** The library's text for the last failed read. */
  String lastMessage() {
    return getZipMessage(jzfile);
  }
}
