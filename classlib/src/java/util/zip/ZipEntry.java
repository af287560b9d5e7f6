package java.util.zip;

import static java.util.zip.ZipUtils.DOSTIME_BEFORE_1980;
import static java.util.zip.ZipUtils.EXTID_EXTT;
import static java.util.zip.ZipUtils.EXTID_ZIP64;
import static java.util.zip.ZipUtils.EXTT_FLAG_LMT;
import static java.util.zip.ZipUtils.UPPER_DOSTIME_BOUND;
import static java.util.zip.ZipUtils.ZIP64_MAGICVAL;
import static java.util.zip.ZipUtils.get16;
import static java.util.zip.ZipUtils.get32;
import static java.util.zip.ZipUtils.get64;

/** An entry of a zip archive: its name, sizes, CRC-32, method, time, extra field and comment. */
public class ZipEntry implements ZipConstants, Cloneable {
  public static final int STORED = 0;
  public static final int DEFLATED = 8;

  /** No modification time beyond the DOS time. */
  static final long NO_MTIME = Long.MIN_VALUE;

  String name;
  long xdostime = -1;
  /** The modification time of the extended timestamp field, or NO_MTIME. */
  long mtime = NO_MTIME;
  long crc = -1;
  long size = -1;
  long csize = -1;
  int method = -1;
  int flag = 0;
  byte[] extra;
  String comment;

  public ZipEntry(String name) {
    if (name == null) {
      throw new NullPointerException("name");
    }
    if (name.length() > 0xFFFF) {
      throw new IllegalArgumentException("entry name too long");
    }
    this.name = name;
  }

  public ZipEntry(ZipEntry e) {
    if (e == null) {
      throw new NullPointerException("entry");
    }
    name = e.name;
    xdostime = e.xdostime;
    mtime = e.mtime;
    crc = e.crc;
    size = e.size;
    csize = e.csize;
    method = e.method;
    flag = e.flag;
    extra = e.extra;
    comment = e.comment;
  }

  ZipEntry() {}

  public String getName() {
    return name;
  }

  public void setTime(long time) {
    this.xdostime = ZipUtils.javaToExtendedDosTime(time);
    if (xdostime != DOSTIME_BEFORE_1980 && time <= UPPER_DOSTIME_BOUND) {
      this.mtime = NO_MTIME;
    } else {
      this.mtime = time;
    }
  }

  public long getTime() {
    if (mtime != NO_MTIME) {
      return mtime;
    }
    return xdostime != -1 ? ZipUtils.extendedDosToJavaTime(xdostime) : -1;
  }

  public void setSize(long size) {
    if (size < 0) {
      throw new IllegalArgumentException("invalid entry size");
    }
    this.size = size;
  }

  public long getSize() {
    return size;
  }

  public long getCompressedSize() {
    return csize;
  }

  public void setCompressedSize(long csize) {
    this.csize = csize;
  }

  public void setCrc(long crc) {
    if (crc < 0 || crc > 0xFFFFFFFFL) {
      throw new IllegalArgumentException("invalid entry crc-32");
    }
    this.crc = crc;
  }

  public long getCrc() {
    return crc;
  }

  public void setMethod(int method) {
    if (method != STORED && method != DEFLATED) {
      throw new IllegalArgumentException("invalid compression method");
    }
    this.method = method;
  }

  public int getMethod() {
    return method;
  }

  public void setExtra(byte[] extra) {
    setExtra0(extra, false);
  }

  /**
   * Takes the extra field and reads the fields it knows: zip64 sizes (a local header's, or a
   * central record's where its fields say 0xFFFFFFFF) and the extended timestamp's time.
   */
  void setExtra0(byte[] extra, boolean doZIP64) {
    if (extra != null) {
      if (extra.length > 0xFFFF) {
        throw new IllegalArgumentException("invalid extra field length");
      }
      int off = 0;
      int len = extra.length;
      while (off + 4 < len) {
        int tag = get16(extra, off);
        int sz = get16(extra, off + 2);
        off += 4;
        if (off + sz > len) {
          break;
        }
        switch (tag) {
          case EXTID_ZIP64:
            if (doZIP64 && sz >= 16) {
              size = get64(extra, off);
              csize = get64(extra, off + 8);
            }
            break;
          case EXTID_EXTT:
            int fl = extra[off] & 0xff;
            if ((fl & EXTT_FLAG_LMT) != 0 && 1 + 4 <= sz) {
              mtime = get32(extra, off + 1) * 1000;
            }
            break;
          default:
            break;
        }
        off += sz;
      }
    }
    this.extra = extra;
  }

  /** The zip64 sizes of a central record whose 32-bit fields are 0xFFFFFFFF. */
  void readCentralZip64(byte[] extra) {
    if (extra == null) {
      return;
    }
    int off = 0;
    while (off + 4 <= extra.length) {
      int tag = get16(extra, off);
      int sz = get16(extra, off + 2);
      off += 4;
      if (off + sz > extra.length) {
        return;
      }
      if (tag == EXTID_ZIP64) {
        int at = off;
        if (size == ZIP64_MAGICVAL && at + 8 <= off + sz) {
          size = get64(extra, at);
          at += 8;
        }
        if (csize == ZIP64_MAGICVAL && at + 8 <= off + sz) {
          csize = get64(extra, at);
        }
        return;
      }
      off += sz;
    }
  }

  public byte[] getExtra() {
    return extra;
  }

  public void setComment(String comment) {
    this.comment = comment;
  }

  public String getComment() {
    return comment;
  }

  public boolean isDirectory() {
    return name.endsWith("/");
  }

  @Override
  public String toString() {
    return getName();
  }

  @Override
  public int hashCode() {
    return name.hashCode();
  }

  @Override
  public Object clone() {
    try {
      ZipEntry e = (ZipEntry) super.clone();
      e.extra = extra == null ? null : extra.clone();
      return e;
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e.toString());
    }
  }
}
