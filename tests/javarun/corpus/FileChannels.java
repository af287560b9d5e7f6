import java.io.BufferedReader;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.RandomAccessFile;
import java.io.Reader;
import java.io.Writer;
import java.nio.ByteBuffer;
import java.nio.channels.Channels;
import java.nio.channels.ClosedChannelException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.NonReadableChannelException;
import java.nio.channels.NonWritableChannelException;
import java.nio.channels.OverlappingFileLockException;
import java.nio.channels.ReadableByteChannel;
import java.nio.channels.WritableByteChannel;
import java.nio.charset.MalformedInputException;
import java.nio.charset.StandardCharsets;

/**
 * File channels over real files in a fresh temporary directory (removed at the end): reads and
 * writes with heap and direct buffers, at the channel's position and at given ones, the
 * position shared with the stream, append mode, size, truncation, force, scattering and
 * gathering, transfers between channels and to and from stream channels, locks (overlap,
 * release, close), the closed, read-only and write-only channels' exceptions, and the
 * Channels bridges with their charsets.
 */
public class FileChannels {
  static String text(ByteBuffer b) {
    b.flip();
    byte[] a = new byte[b.remaining()];
    b.get(a);
    return new String(a, StandardCharsets.ISO_8859_1);
  }

  interface Step {
    Object run() throws Exception;
  }

  static void check(String what, Step s) {
    try {
      System.out.println(what + " -> " + s.run());
    } catch (Exception e) {
      System.out.println(what + " !! " + e);
    }
  }

  public static void main(String[] args) throws Exception {
    File dir = File.createTempFile("channels", ".d");
    dir.delete();
    dir.mkdir();
    File f = new File(dir, "data.bin");
    File g = new File(dir, "copy.bin");
    try {
      run(f, g);
    } finally {
      f.delete();
      g.delete();
      new File(dir, "text.txt").delete();
      dir.delete();
    }
    System.out.println("cleaned " + !dir.exists());
  }

  static void run(File f, File g) throws Exception {
    RandomAccessFile raf = new RandomAccessFile(f, "rw");
    final FileChannel ch = raf.getChannel();
    System.out.println("same channel " + (ch == raf.getChannel()) + " open " + ch.isOpen()
        + " size " + ch.size() + " position " + ch.position());
    int n = ch.write(ByteBuffer.wrap("hello, channel".getBytes(StandardCharsets.US_ASCII)));
    ByteBuffer direct = ByteBuffer.allocateDirect(6);
    direct.put("!direct".getBytes(StandardCharsets.US_ASCII), 0, 6).flip();
    n += ch.write(direct);
    System.out.println("wrote " + n + " position " + ch.position() + " file pointer "
        + raf.getFilePointer() + " length " + raf.length() + " size " + ch.size());
    ch.position(7);
    ByteBuffer b = ByteBuffer.allocate(7);
    System.out.println("read " + ch.read(b) + " " + text(b) + " position " + ch.position());
    raf.seek(0);
    b.clear();
    System.out.println("after seek " + ch.position() + " read " + ch.read(b) + " " + text(b));
    ByteBuffer d = ByteBuffer.allocateDirect(32);
    System.out.println("positioned read " + ch.read(d, 14) + " " + text(d) + " position "
        + ch.position());
    System.out.println("past end " + ch.read(ByteBuffer.allocate(4), 100) + " empty "
        + ch.read(ByteBuffer.allocate(0)));
    System.out.println("positioned write " + ch.write(ByteBuffer.wrap(new byte[] {'X', 'Y'}), 30)
        + " size " + ch.size() + " position " + ch.position());
    ByteBuffer all = ByteBuffer.allocate(64);
    ch.read(all, 0);
    all.flip();
    StringBuilder sb = new StringBuilder();
    while (all.hasRemaining()) {
      byte c = all.get();
      sb.append(c == 0 ? '.' : (char) c);
    }
    System.out.println("content " + sb);
    ch.truncate(10);
    System.out.println("truncated size " + ch.size() + " position " + ch.position());
    ch.truncate(50);
    System.out.println("truncate larger size " + ch.size());
    ch.position(40);
    ch.truncate(5);
    System.out.println("truncate below position " + ch.position() + " " + ch.size());
    ch.force(true);
    ch.force(false);
    ByteBuffer[] parts = {ByteBuffer.allocate(2), ByteBuffer.allocateDirect(2), ByteBuffer.allocate(4)};
    System.out.println("scatter " + ch.read(parts, 0, 3));
    ch.position(0);
    System.out.println("scatter again " + ch.read(parts) + " " + text(parts[0]) + text(parts[1])
        + text(parts[2]));
    ByteBuffer[] srcs = {ByteBuffer.wrap("ab".getBytes(StandardCharsets.US_ASCII)),
        ByteBuffer.wrap("cde".getBytes(StandardCharsets.US_ASCII))};
    System.out.println("gather " + ch.write(srcs) + " size " + ch.size());

    FileLock lock = ch.lock();
    System.out.println("lock " + lock + " " + lock.isValid() + " " + (lock.channel() == ch)
        + " " + lock.overlaps(5, 1));
    check("overlapping lock", new Step() {
      public Object run() throws Exception {
        return ch.tryLock(0, 1, false);
      }
    });
    lock.release();
    System.out.println("released " + lock);
    FileLock part = ch.tryLock(2, 3, false);
    FileLock other = ch.tryLock(5, 2, true);
    System.out.println("parts " + part + " " + other);
    check("bad lock", new Step() {
      public Object run() throws Exception {
        return ch.tryLock(-1, 2, false);
      }
    });

    FileOutputStream out = new FileOutputStream(g);
    FileChannel outCh = out.getChannel();
    System.out.println("transferTo " + ch.transferTo(1, 100, outCh) + " " + outCh.size()
        + " position " + outCh.position() + " source position " + ch.position());
    System.out.println("transferFrom " + outCh.transferFrom(ch, 2, 3) + " " + outCh.size());
    System.out.println("transferTo past end " + ch.transferTo(500, 5, outCh));
    out.close();
    System.out.println("stream close closes channel " + outCh.isOpen());
    FileOutputStream app = new FileOutputStream(g, true);
    FileChannel appCh = app.getChannel();
    System.out.println("append position " + appCh.position());
    appCh.write(ByteBuffer.wrap("++".getBytes(StandardCharsets.US_ASCII)));
    System.out.println("appended size " + appCh.size() + " position " + appCh.position());
    appCh.close();
    FileInputStream in = new FileInputStream(g);
    final FileChannel inCh = in.getChannel();
    System.out.println("read-only size " + inCh.size() + " first " + (char) in.read()
        + " channel position " + inCh.position());
    check("write to read-only", new Step() {
      public Object run() throws Exception {
        return inCh.write(ByteBuffer.allocate(1));
      }
    });
    check("exclusive lock of read-only", new Step() {
      public Object run() throws Exception {
        return inCh.tryLock();
      }
    });
    check("shared lock of read-only", new Step() {
      public Object run() throws Exception {
        FileLock l = inCh.tryLock(0, Long.MAX_VALUE, true);
        String s = String.valueOf(l);
        l.release();
        return s;
      }
    });
    check("truncate read-only", new Step() {
      public Object run() throws Exception {
        return inCh.truncate(0);
      }
    });
    final FileChannel wo = new FileOutputStream(new File(f.getParentFile(), "text.txt"))
        .getChannel();
    check("read write-only", new Step() {
      public Object run() throws Exception {
        return wo.read(ByteBuffer.allocate(1));
      }
    });
    wo.close();
    inCh.close();
    check("read closed", new Step() {
      public Object run() throws Exception {
        return inCh.read(ByteBuffer.allocate(1));
      }
    });
    check("stream of closed channel", new Step() {
      public Object run() throws Exception {
        return inCh.size();
      }
    });
    check("negative position", new Step() {
      public Object run() throws Exception {
        return ch.read(ByteBuffer.allocate(1), -1);
      }
    });
    check("negative truncate", new Step() {
      public Object run() throws Exception {
        return ch.truncate(-1);
      }
    });
    check("negative seek", new Step() {
      public Object run() throws Exception {
        return ch.position(-1);
      }
    });
    ch.close();
    System.out.println("locks after close " + part.isValid() + " " + other.isValid());
    check("release after close", new Step() {
      public Object run() throws Exception {
        part.release();
        return "released";
      }
    });

    File t = new File(f.getParentFile(), "text.txt");
    FileOutputStream tout = new FileOutputStream(t);
    Writer w = Channels.newWriter(tout.getChannel(), "UTF-8");
    w.write("grüße\nzweite Zeile\n");
    w.close();
    Reader r = Channels.newReader(new FileInputStream(t).getChannel(), "UTF-8");
    BufferedReader br = new BufferedReader(r);
    System.out.println("reader " + br.readLine() + " | " + br.readLine() + " | " + br.readLine());
    br.close();
    final Reader ascii = Channels.newReader(new FileInputStream(t).getChannel(), "US-ASCII");
    check("reader reports", new Step() {
      public Object run() throws Exception {
        char[] buf = new char[20];
        return ascii.read(buf);
      }
    });
    ascii.close();
    InputStream cin = Channels.newInputStream(new FileInputStream(t).getChannel());
    System.out.println("stream available " + cin.available() + " first " + cin.read());
    cin.close();
    ReadableByteChannel rc = Channels.newChannel(new java.io.ByteArrayInputStream(
        "from a stream".getBytes(StandardCharsets.US_ASCII)));
    ByteBuffer rb = ByteBuffer.allocate(5);
    System.out.println("stream channel " + rc.read(rb) + " " + text(rb) + " " + rc.isOpen());
    java.io.ByteArrayOutputStream bos = new java.io.ByteArrayOutputStream();
    WritableByteChannel wc = Channels.newChannel(bos);
    OutputStream os = Channels.newOutputStream(wc);
    os.write("bytes".getBytes(StandardCharsets.US_ASCII));
    os.close();
    System.out.println("stream out " + bos + " " + wc.isOpen());
    check("closed stream channel", new Step() {
      public Object run() throws Exception {
        return rc.read(ByteBuffer.allocate(1)) + " " + rc.read(ByteBuffer.allocate(8));
      }
    });
    RandomAccessFile rro = new RandomAccessFile(t, "r");
    FileChannel roCh = rro.getChannel();
    System.out.println("transfer to stream " + roCh.transferTo(0, 6, wc == null ? null
        : Channels.newChannel(bos)) + " " + bos);
    rro.close();
    System.out.println("raf close closes channel " + roCh.isOpen());
  }
}
