package java.io;

/** Reads primitive values in big-endian order and modified UTF-8 text from a stream. */
public class DataInputStream extends FilterInputStream implements DataInput {
  public DataInputStream(InputStream in) {
    super(in);
  }

  @Override
  public final int read(byte[] b) throws IOException {
    return in.read(b, 0, b.length);
  }

  @Override
  public final int read(byte[] b, int off, int len) throws IOException {
    return in.read(b, off, len);
  }

  @Override
  public final void readFully(byte[] b) throws IOException {
    readFully(b, 0, b.length);
  }

  @Override
  public final void readFully(byte[] b, int off, int len) throws IOException {
    if (len < 0) {
      throw new IndexOutOfBoundsException();
    }
    int n = 0;
    while (n < len) {
      int count = in.read(b, off + n, len - n);
      if (count < 0) {
        throw new EOFException();
      }
      n += count;
    }
  }

  @Override
  public final int skipBytes(int n) throws IOException {
    int total = 0;
    int cur;
    while ((total < n) && ((cur = (int) in.skip(n - total)) > 0)) {
      total += cur;
    }
    return total;
  }

  private int readOrFail() throws IOException {
    int ch = in.read();
    if (ch < 0) {
      throw new EOFException();
    }
    return ch;
  }

  @Override
  public final boolean readBoolean() throws IOException {
    return readOrFail() != 0;
  }

  @Override
  public final byte readByte() throws IOException {
    return (byte) readOrFail();
  }

  @Override
  public final int readUnsignedByte() throws IOException {
    return readOrFail();
  }

  private long readBig(int n) throws IOException {
    byte[] b = new byte[n];
    readFully(b, 0, n);
    long v = 0;
    for (int i = 0; i < n; i++) {
      v = (v << 8) | (b[i] & 0xff);
    }
    return v;
  }

  @Override
  public final short readShort() throws IOException {
    return (short) readBig(2);
  }

  @Override
  public final int readUnsignedShort() throws IOException {
    return (int) readBig(2);
  }

  @Override
  public final char readChar() throws IOException {
    return (char) readBig(2);
  }

  @Override
  public final int readInt() throws IOException {
    return (int) readBig(4);
  }

  @Override
  public final long readLong() throws IOException {
    return readBig(8);
  }

  @Override
  public final float readFloat() throws IOException {
    return Float.intBitsToFloat(readInt());
  }

  @Override
  public final double readDouble() throws IOException {
    return Double.longBitsToDouble(readLong());
  }

  /** A line of bytes as Latin-1 characters (the documented, deprecated behaviour). */
  @Override
  @Deprecated
  public final String readLine() throws IOException {
    StringBuilder sb = new StringBuilder();
    int c = in.read();
    if (c < 0) {
      return null;
    }
    while (c >= 0 && c != '\n') {
      if (c == '\r') {
        if (!in.markSupported()) {
          in = new BufferedInputStream(in, 1);
        }
        in.mark(1);
        int c2 = in.read();
        if (c2 != '\n' && c2 >= 0) {
          in.reset();
        }
        break;
      }
      sb.append((char) c);
      c = in.read();
    }
    return sb.toString();
  }

  @Override
  public final String readUTF() throws IOException {
    return readUTF(this);
  }

  public static final String readUTF(DataInput in) throws IOException {
    int utflen = in.readUnsignedShort();
    byte[] bytes = new byte[utflen];
    in.readFully(bytes, 0, utflen);
    return ModifiedUtf8.decode(bytes, 0, utflen);
  }
}
