import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.BufferedReader;
import java.io.ByteArrayOutputStream;
import java.io.EOFException;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.io.RandomAccessFile;
import java.util.Arrays;

/** File streams, RandomAccessFile, buffered streams, readers and PrintStream's encodings. */
public class FilesAndStreams {
  public static void main(String[] args) throws IOException {
    File file = new File("streams.txt");
    try (FileOutputStream out = new FileOutputStream(file)) {
      out.write("first line\nsecond line\r\nthird: ü€\nno newline".getBytes("UTF-8"));
    }
    try (FileOutputStream out = new FileOutputStream("streams.txt", true)) {
      out.write('!');
    }
    try (FileInputStream in = new FileInputStream(file)) {
      byte[] head = new byte[5];
      System.out.println(in.read(head) + " " + new String(head, "UTF-8") + " available "
          + in.available() + " skip " + in.skip(6) + " read " + (char) in.read());
      System.out.println("read nothing: " + in.read(head, 0, 0));
    }
    try (BufferedReader reader = new BufferedReader(
        new InputStreamReader(new FileInputStream(file), "UTF-8"))) {
      String line;
      int n = 0;
      while ((line = reader.readLine()) != null) {
        System.out.println(++n + ": [" + line + "] " + line.length());
      }
    }
    try (BufferedInputStream in = new BufferedInputStream(new FileInputStream(file), 4)) {
      in.mark(100);
      byte[] b = new byte[12];
      int got = in.read(b);
      in.reset();
      System.out.println("buffered " + got + " " + (char) in.read() + " " + in.markSupported());
    }
    try {
      new FileInputStream("no-such-file.txt");
    } catch (FileNotFoundException e) {
      System.out.println("missing: " + e);
    }
    try (RandomAccessFile raf = new RandomAccessFile("data.bin", "rw")) {
      raf.writeInt(0x12345678);
      raf.writeLong(-2L);
      raf.writeDouble(Math.PI);
      raf.writeUTF("héllo");
      raf.writeBoolean(true);
      raf.writeChars("ab");
      System.out.println("length " + raf.length() + " pointer " + raf.getFilePointer());
      raf.seek(0);
      System.out.println(Integer.toHexString(raf.readInt()) + " " + raf.readLong() + " "
          + raf.readDouble() + " " + raf.readUTF() + " " + raf.readBoolean() + " "
          + raf.readChar() + raf.readChar());
      try {
        raf.readInt();
      } catch (EOFException e) {
        System.out.println("end of file: " + e.getClass().getName());
      }
      raf.seek(4);
      raf.setLength(2);
      System.out.println("after setLength(2): length " + raf.length() + " pointer "
          + raf.getFilePointer() + " read " + raf.read());
      raf.setLength(10);
      System.out.println("after setLength(10): length " + raf.length() + " pointer "
          + raf.getFilePointer());
      try {
        raf.seek(-1);
      } catch (IOException e) {
        System.out.println("seek(-1): " + e.getMessage());
      }
    }
    try {
      new RandomAccessFile("data.bin", "rx");
    } catch (IllegalArgumentException e) {
      System.out.println("mode: " + e.getMessage());
    }
    RandomAccessFile closed = new RandomAccessFile("data.bin", "r");
    closed.close();
    closed.close();
    try {
      closed.read();
    } catch (IOException e) {
      System.out.println("read after close: " + e.getClass().getName());
    }
    String text = "Grüße, naïve café — ☃ 𝄞";
    for (String encoding : new String[] {"UTF-8", "ISO-8859-1", "US-ASCII"}) {
      ByteArrayOutputStream bytes = new ByteArrayOutputStream();
      PrintStream ps = new PrintStream(bytes, true, encoding);
      ps.print(text);
      ps.println(42);
      ps.flush();
      System.out.println(encoding + " " + Arrays.toString(bytes.toByteArray()));
    }
    ByteArrayOutputStream sink = new ByteArrayOutputStream();
    try (BufferedOutputStream buffered = new BufferedOutputStream(sink, 8)) {
      buffered.write("0123456789abcdef".getBytes("US-ASCII"), 3, 10);
      buffered.write('!');
      System.out.println("before flush " + sink.size());
    }
    System.out.println("after close " + sink + " " + sink.size());
    System.err.println("to standard error");
    System.out.println(System.lineSeparator().length() + " " + new File("a//b/").getPath() + " "
        + new File("/x/y.txt").getName() + " " + new File("/x/y.txt").getParent());
  }
}
