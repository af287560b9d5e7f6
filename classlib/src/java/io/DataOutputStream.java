package java.io;

/** Writes primitive values in big-endian order and modified UTF-8 text to a stream. */
public class DataOutputStream extends FilterOutputStream implements DataOutput {
  protected int written;
  private final byte[] writeBuffer = new byte[8];

  public DataOutputStream(OutputStream out) {
    super(out);
  }

  private void incCount(int value) {
    int temp = written + value;
    written = temp < 0 ? Integer.MAX_VALUE : temp;
  }

  @Override
  public synchronized void write(int b) throws IOException {
    out.write(b);
    incCount(1);
  }

  @Override
  public synchronized void write(byte[] b, int off, int len) throws IOException {
    out.write(b, off, len);
    incCount(len);
  }

  @Override
  public void flush() throws IOException {
    out.flush();
  }

  @Override
  public final void writeBoolean(boolean v) throws IOException {
    out.write(v ? 1 : 0);
    incCount(1);
  }

  @Override
  public final void writeByte(int v) throws IOException {
    out.write(v);
    incCount(1);
  }

  private void writeBig(long v, int n) throws IOException {
    for (int i = 0; i < n; i++) {
      writeBuffer[i] = (byte) (v >>> (8 * (n - 1 - i)));
    }
    out.write(writeBuffer, 0, n);
    incCount(n);
  }

  @Override
  public final void writeShort(int v) throws IOException {
    writeBig(v, 2);
  }

  @Override
  public final void writeChar(int v) throws IOException {
    writeBig(v, 2);
  }

  @Override
  public final void writeInt(int v) throws IOException {
    writeBig(v, 4);
  }

  @Override
  public final void writeLong(long v) throws IOException {
    writeBig(v, 8);
  }

  @Override
  public final void writeFloat(float v) throws IOException {
    writeInt(Float.floatToIntBits(v));
  }

  @Override
  public final void writeDouble(double v) throws IOException {
    writeLong(Double.doubleToLongBits(v));
  }

  @Override
  public final void writeBytes(String s) throws IOException {
    int len = s.length();
    for (int i = 0; i < len; i++) {
      out.write((byte) s.charAt(i));
    }
    incCount(len);
  }

  @Override
  public final void writeChars(String s) throws IOException {
    int len = s.length();
    for (int i = 0; i < len; i++) {
      int v = s.charAt(i);
      out.write((v >>> 8) & 0xFF);
      out.write(v & 0xFF);
    }
    incCount(len * 2);
  }

  @Override
  public final void writeUTF(String str) throws IOException {
    byte[] bytes = ModifiedUtf8.encode(str);
    out.write(bytes, 0, bytes.length);
    incCount(bytes.length);
  }

  public final int size() {
    return written;
  }
}
