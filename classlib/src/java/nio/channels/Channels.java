package java.nio.channels;

import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.io.OutputStreamWriter;
import java.io.Reader;
import java.io.Writer;
import java.nio.ByteBuffer;
import java.nio.channels.spi.AbstractInterruptibleChannel;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** Bridges between channels and java.io's streams, readers and writers. */
public final class Channels {
  private Channels() {}

  private static void checkNotNull(Object o, String name) {
    if (o == null) {
      throw new NullPointerException("\"" + name + "\" is null!");
    }
  }

  /** A stream that reads from a channel (blocking) and closes it when closed. */
  private static final class ChannelInputStream extends InputStream {
    private final ReadableByteChannel ch;
    private final byte[] one = new byte[1];

    ChannelInputStream(ReadableByteChannel ch) {
      this.ch = ch;
    }

    @Override
    public synchronized int read() throws IOException {
      int n = read(one, 0, 1);
      return n == 1 ? one[0] & 0xff : -1;
    }

    @Override
    public synchronized int read(byte[] b, int off, int len) throws IOException {
      if (off < 0 || off > b.length || len < 0 || off + len > b.length || off + len < 0) {
        throw new IndexOutOfBoundsException();
      }
      if (len == 0) {
        return 0;
      }
      ByteBuffer bb = ByteBuffer.wrap(b, off, len);
      int n;
      do {
        n = ch.read(bb);
      } while (n == 0);
      return n;
    }

    @Override
    public int available() throws IOException {
      if (ch instanceof SeekableByteChannel) {
        SeekableByteChannel sbc = (SeekableByteChannel) ch;
        long rem = Math.max(0, sbc.size() - sbc.position());
        return rem > Integer.MAX_VALUE ? Integer.MAX_VALUE : (int) rem;
      }
      return 0;
    }

    @Override
    public void close() throws IOException {
      ch.close();
    }
  }

  /** A stream that writes all its bytes to a channel and closes it when closed. */
  private static final class ChannelOutputStream extends OutputStream {
    private final WritableByteChannel ch;

    ChannelOutputStream(WritableByteChannel ch) {
      this.ch = ch;
    }

    @Override
    public synchronized void write(int b) throws IOException {
      write(new byte[] {(byte) b}, 0, 1);
    }

    @Override
    public synchronized void write(byte[] b, int off, int len) throws IOException {
      if (off < 0 || off > b.length || len < 0 || off + len > b.length || off + len < 0) {
        throw new IndexOutOfBoundsException();
      }
      ByteBuffer bb = ByteBuffer.wrap(b, off, len);
      while (bb.hasRemaining()) {
        ch.write(bb);
      }
    }

    @Override
    public void close() throws IOException {
      ch.close();
    }
  }

  public static InputStream newInputStream(ReadableByteChannel ch) {
    checkNotNull(ch, "ch");
    return new ChannelInputStream(ch);
  }

  public static OutputStream newOutputStream(WritableByteChannel ch) {
    checkNotNull(ch, "ch");
    return new ChannelOutputStream(ch);
  }

  /** A channel that reads from a stream through a transfer array. */
  private static final class ReadableByteChannelImpl extends AbstractInterruptibleChannel
      implements ReadableByteChannel {
    private final InputStream in;
    private byte[] buf = new byte[0];

    ReadableByteChannelImpl(InputStream in) {
      this.in = in;
    }

    @Override
    public synchronized int read(ByteBuffer dst) throws IOException {
      if (!isOpen()) {
        throw new ClosedChannelException();
      }
      int len = Math.min(dst.remaining(), 8192);
      int total = 0;
      while (total < len) {
        int want = len - total;
        if (total > 0 && in.available() <= 0) {
          break;
        }
        if (buf.length < want) {
          buf = new byte[want];
        }
        int n;
        try {
          begin();
          n = in.read(buf, 0, want);
        } finally {
          end(true);
        }
        if (n < 0) {
          break;
        }
        dst.put(buf, 0, n);
        total += n;
      }
      return total == 0 && len > 0 ? -1 : total;
    }

    @Override
    protected void implCloseChannel() throws IOException {
      in.close();
    }
  }

  /** A channel that writes to a stream through a transfer array. */
  private static final class WritableByteChannelImpl extends AbstractInterruptibleChannel
      implements WritableByteChannel {
    private final OutputStream out;
    private byte[] buf = new byte[0];

    WritableByteChannelImpl(OutputStream out) {
      this.out = out;
    }

    @Override
    public synchronized int write(ByteBuffer src) throws IOException {
      if (!isOpen()) {
        throw new ClosedChannelException();
      }
      int len = src.remaining();
      int total = 0;
      while (total < len) {
        int n = Math.min(len - total, 8192);
        if (buf.length < n) {
          buf = new byte[n];
        }
        src.get(buf, 0, n);
        try {
          begin();
          out.write(buf, 0, n);
        } finally {
          end(true);
        }
        total += n;
      }
      return total;
    }

    @Override
    protected void implCloseChannel() throws IOException {
      out.close();
    }
  }

  public static ReadableByteChannel newChannel(InputStream in) {
    checkNotNull(in, "in");
    if (in.getClass() == FileInputStream.class) {
      return ((FileInputStream) in).getChannel();
    }
    return new ReadableByteChannelImpl(in);
  }

  public static WritableByteChannel newChannel(OutputStream out) {
    checkNotNull(out, "out");
    if (out.getClass() == FileOutputStream.class) {
      return ((FileOutputStream) out).getChannel();
    }
    return new WritableByteChannelImpl(out);
  }

  public static Reader newReader(ReadableByteChannel ch, CharsetDecoder dec,
      int minBufferCap) {
    checkNotNull(ch, "ch");
    return new InputStreamReader(newInputStream(ch), dec.reset());
  }

  public static Reader newReader(ReadableByteChannel ch, String csName) {
    checkNotNull(csName, "csName");
    return newReader(ch, Charset.forName(csName).newDecoder(), -1);
  }

  public static Writer newWriter(WritableByteChannel ch, CharsetEncoder enc,
      int minBufferCap) {
    checkNotNull(ch, "ch");
    return new OutputStreamWriter(newOutputStream(ch), enc.reset());
  }

  public static Writer newWriter(WritableByteChannel ch, String csName) {
    checkNotNull(csName, "csName");
    return newWriter(ch, Charset.forName(csName).newEncoder(), -1);
  }
}
