import java.io.*;
import java.util.Arrays;
import java.util.Vector;

/**
 * The smaller java.io classes: char arrays, pushback, line numbers, filters, sequences, the
 * deprecated string and line-number streams, StreamTokenizer tables and pipes between threads.
 */
public class IoExtras {
  interface Io {
    Object run() throws Exception;
  }

  static void p(String name, Io io) {
    try {
      Object r = io.run();
      if (r instanceof char[]) {
        r = "chars " + show(new String((char[]) r));
      } else if (r instanceof String) {
        r = show((String) r);
      }
      System.out.println(name + " -> " + r);
    } catch (Throwable e) {
      System.out.println(name + " !! " + e);
    }
  }

  static String show(String s) {
    StringBuilder sb = new StringBuilder("\"");
    for (char c : s.toCharArray()) {
      if (c < 32 || c > 126) {
        sb.append(String.format("\\u%04x", (int) c));
      } else {
        sb.append(c);
      }
    }
    return sb.append('"').toString();
  }

  static String drain(Reader r) throws IOException {
    StringBuilder sb = new StringBuilder();
    int c;
    while ((c = r.read()) != -1) {
      sb.append((char) c);
    }
    return sb.toString();
  }

  static void charArrays() throws IOException {
    System.out.println("== char arrays");
    final char[] data = "hello, world".toCharArray();
    final CharArrayReader r = new CharArrayReader(data, 7, 20);
    p("read", new Io() { public Object run() throws Exception { return (char) r.read(); } });
    p("ready", new Io() { public Object run() throws Exception { return r.ready(); } });
    p("skip 2", new Io() { public Object run() throws Exception { return r.skip(2); } });
    p("mark", new Io() { public Object run() throws Exception { r.mark(0); return r.markSupported(); } });
    p("read buf", new Io() { public Object run() throws Exception { char[] b = new char[10]; int n = r.read(b, 1, 9); return n + " " + new String(b, 1, Math.max(n, 0)); } });
    p("read at end", new Io() { public Object run() throws Exception { return r.read(new char[3], 0, 3); } });
    p("skip at end", new Io() { public Object run() throws Exception { return r.skip(5) + " " + r.skip(-5); } });
    p("reset", new Io() { public Object run() throws Exception { r.reset(); return drain(r); } });
    p("bad offset", new Io() { public Object run() throws Exception { return r.read(new char[3], 2, 2); } });
    p("close", new Io() { public Object run() throws Exception { r.close(); r.close(); return r.read(); } });
    p("closed ready", new Io() { public Object run() throws Exception { return r.ready(); } });
    p("ctor -1", new Io() { public Object run() throws Exception { return new CharArrayReader(data, -1, 2); } });
    p("ctor past", new Io() { public Object run() throws Exception { return drain(new CharArrayReader(data, 12, 0)); } });
    p("ctor beyond", new Io() { public Object run() throws Exception { return new CharArrayReader(data, 13, 0); } });

    final CharArrayWriter w = new CharArrayWriter(2);
    p("writer", new Io() { public Object run() throws Exception {
      w.write('a'); w.write("bcdef", 1, 3); w.write("xyz".toCharArray(), 1, 2); w.append("Q").append(null).append("0123", 1, 3).append('!');
      return w.toString() + " " + w.size(); } });
    p("toCharArray", new Io() { public Object run() throws Exception { return w.toCharArray(); } });
    p("writeTo", new Io() { public Object run() throws Exception { StringWriter sw = new StringWriter(); w.writeTo(sw); return sw.toString(); } });
    p("reset", new Io() { public Object run() throws Exception { w.reset(); w.write("z"); w.close(); w.write("y"); return w.toString(); } });
    p("bad write", new Io() { public Object run() throws Exception { w.write(new char[2], 1, 2); return null; } });
    p("append range", new Io() { public Object run() throws Exception { return w.append("abc", 2, 1); } });
    p("negative size", new Io() { public Object run() throws Exception { return new CharArrayWriter(-3); } });
  }

  static void pushback() {
    System.out.println("== pushback");
    final PushbackReader r = new PushbackReader(new StringReader("abcdef"), 3);
    p("read", new Io() { public Object run() throws Exception { return (char) r.read(); } });
    p("unread 2", new Io() { public Object run() throws Exception { r.unread('x'); r.unread("yz".toCharArray()); return drain2(r, 4); } });
    p("unread over", new Io() { public Object run() throws Exception { r.unread("1234".toCharArray()); return null; } });
    p("unread fill", new Io() { public Object run() throws Exception { r.unread("123".toCharArray()); r.unread('4'); return null; } });
    p("read all", new Io() { public Object run() throws Exception { char[] b = new char[10]; int n = r.read(b, 0, 10); return n + " " + new String(b, 0, n); } });
    p("skip", new Io() { public Object run() throws Exception { r.unread("pq".toCharArray()); return r.skip(3) + " " + drain(r); } });
    p("skip negative", new Io() { public Object run() throws Exception { return r.skip(-1); } });
    p("mark", new Io() { public Object run() throws Exception { r.mark(1); return null; } });
    p("reset", new Io() { public Object run() throws Exception { r.reset(); return null; } });
    p("markSupported", new Io() { public Object run() throws Exception { return r.markSupported(); } });
    p("ready", new Io() { public Object run() throws Exception { return r.ready(); } });
    p("close", new Io() { public Object run() throws Exception { r.close(); return r.read(); } });
    p("closed unread", new Io() { public Object run() throws Exception { r.unread('a'); return null; } });
    p("size 0", new Io() { public Object run() throws Exception { return new PushbackReader(new StringReader(""), 0); } });
  }

  static String drain2(Reader r, int n) throws IOException {
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < n; i++) {
      sb.append((char) r.read());
    }
    return sb.toString();
  }

  static void lineNumbers() throws IOException {
    System.out.println("== line numbers");
    // Ends with a terminator: at the end of a last line without one, java 17 counts one more
    // line than Java 8 does (tests/javarun/divergences.txt).
    String text = "one\ntwo\r\nthree\rfour\r\r\n\nlast\r";
    final LineNumberReader r = new LineNumberReader(new StringReader(text));
    StringBuilder sb = new StringBuilder();
    int c;
    while ((c = r.read()) != -1) {
      sb.append(c == '\n' ? "|" + r.getLineNumber() + "|" : String.valueOf((char) c));
      if (c == 'f') {
        r.mark(100);
      }
    }
    System.out.println("chars " + sb + " at " + r.getLineNumber());
    r.reset();
    System.out.println("after reset " + r.getLineNumber() + " " + show(r.readLine()) + " " + r.getLineNumber());
    LineNumberReader lines = new LineNumberReader(new StringReader(text));
    String l;
    while ((l = lines.readLine()) != null) {
      System.out.print(lines.getLineNumber() + ":" + l + " ");
    }
    System.out.println();
    LineNumberReader mixed = new LineNumberReader(new StringReader("a\rb\r\nc\r\n\rd"));
    System.out.print((char) mixed.read() + "" + mixed.read() + " " + mixed.readLine() + " ");
    System.out.print(mixed.read() + " " + mixed.readLine() + " ");
    char[] buf = new char[4];
    int n = mixed.read(buf, 0, 4);
    System.out.println(n + " " + show(new String(buf, 0, Math.max(n, 0))) + " " + mixed.getLineNumber());
    final LineNumberReader sk = new LineNumberReader(new StringReader("x\ny\nz\r\nw"));
    p("skip 5", new Io() { public Object run() throws Exception { return sk.skip(5) + " line " + sk.getLineNumber() + " " + show(sk.readLine()); } });
    p("skip -1", new Io() { public Object run() throws Exception { return sk.skip(-1); } });
    sk.setLineNumber(100);
    System.out.println("set " + sk.readLine() + " " + sk.getLineNumber() + " " + sk.readLine() + " " + sk.getLineNumber());

    LineNumberInputStream ls = new LineNumberInputStream(new ByteArrayInputStream("a\r\nb\rc\n\nd".getBytes("ISO-8859-1")));
    sb.setLength(0);
    while ((c = ls.read()) != -1) {
      sb.append(c == '\n' ? "|" + ls.getLineNumber() + "|" : String.valueOf((char) c));
    }
    System.out.println("stream " + sb);
    LineNumberInputStream ls2 = new LineNumberInputStream(new ByteArrayInputStream("12\r\n34\n5".getBytes("ISO-8859-1")));
    byte[] b = new byte[5];
    n = ls2.read(b, 0, 5);
    System.out.println("stream read " + n + " " + Arrays.toString(Arrays.copyOf(b, n)) + " line " + ls2.getLineNumber() + " avail " + ls2.available() + " skip " + ls2.skip(10) + " line " + ls2.getLineNumber());
  }

  static final class Upper extends FilterReader {
    Upper(Reader in) {
      super(in);
    }

    public int read() throws IOException {
      int c = super.read();
      return c < 0 ? c : Character.toUpperCase(c);
    }

    public int read(char[] b, int off, int len) throws IOException {
      int n = super.read(b, off, len);
      for (int i = off; i < off + Math.max(n, 0); i++) {
        b[i] = Character.toUpperCase(b[i]);
      }
      return n;
    }
  }

  static final class Rot extends FilterWriter {
    Rot(Writer out) {
      super(out);
    }

    public void write(int c) throws IOException {
      super.write(c + 1);
    }
  }

  static void filtersAndSequences() throws IOException {
    System.out.println("== filters and sequences");
    Upper u = new Upper(new StringReader("abc def"));
    char[] b = new char[3];
    System.out.println((char) u.read() + " " + u.read(b, 0, 3) + new String(b) + " " + u.skip(1) + " " + u.ready() + " " + u.markSupported() + " " + drain(u));
    StringWriter sw = new StringWriter();
    Rot r = new Rot(sw);
    r.write('a');
    r.write("xyz", 1, 2);
    r.write("QR".toCharArray(), 0, 2);
    r.flush();
    r.close();
    System.out.println("filter writer " + sw);

    Vector<InputStream> v = new Vector<InputStream>();
    v.add(new ByteArrayInputStream("ab".getBytes()));
    v.add(new ByteArrayInputStream(new byte[0]));
    v.add(new ByteArrayInputStream("cde".getBytes()));
    SequenceInputStream s = new SequenceInputStream(v.elements());
    byte[] buf = new byte[10];
    System.out.print("sequence " + s.available() + " " + (char) s.read() + " " + s.read(buf, 0, 10) + " ");
    System.out.print(s.read(buf, 0, 10) + " " + new String(buf, 0, 3) + " " + s.read() + " " + s.read(buf, 0, 1) + " ");
    s.close();
    System.out.println(s.read());
    final SequenceInputStream two = new SequenceInputStream(new ByteArrayInputStream("1".getBytes()), new ByteArrayInputStream("2".getBytes()));
    p("two", new Io() { public Object run() throws Exception { return (char) two.read() + "" + (char) two.read() + two.read(); } });
    p("bad range", new Io() { public Object run() throws Exception { return new SequenceInputStream(new ByteArrayInputStream("1".getBytes()), new ByteArrayInputStream("2".getBytes())).read(new byte[2], 1, 2); } });
    @SuppressWarnings("deprecation")
    final StringBufferInputStream sb = new StringBufferInputStream("A\u0141\u00ffz");
    p("string buffer", new Io() { public Object run() throws Exception {
      byte[] bb = new byte[3]; int n = sb.read(bb, 0, 3); return n + " " + Arrays.toString(bb) + " " + sb.available() + " " + sb.read() + " " + sb.read() + " " + sb.skip(-1); } });
    p("string buffer reset", new Io() { public Object run() throws Exception { sb.reset(); return sb.skip(10) + " " + sb.read(new byte[1], 0, 1); } });
    p("io error", new Io() { public Object run() throws Exception { throw new IOError(new IOException("disk")); } });
    p("char conversion", new Io() { public Object run() throws Exception { throw new CharConversionException("bad char"); } });
    p("char conversion plain", new Io() { public Object run() throws Exception { return new CharConversionException().getMessage(); } });
  }

  static void tokens(String title, String text, StreamTokenizer t) throws IOException {
    StringBuilder sb = new StringBuilder("tokens " + title + ":");
    for (int i = 0; i < 200; i++) {
      int tt = t.nextToken();
      sb.append(' ').append(t.toString().replace("\n", "\\n"));
      if (tt == StreamTokenizer.TT_EOF) {
        break;
      }
      if (t.ttype == '"' || t.ttype == '\'') {
        sb.append(show(t.sval));
      }
    }
    System.out.println(sb);
  }

  static void tokenizer() throws IOException {
    System.out.println("== stream tokenizer");
    String[] texts = {
        "hello world 42 -3.5 .5 - -x 1.2.3 a1b2 'q1' \"q\\n2\\t\\101\\7\\477\" // c\nnext",
        "x = y / z; /* block\n comment */ w // line\r\nend \"open\nafter",
        "\u00e9t\u00e9 \u0100x 3-4 --5 -. . 007 1e5 \"a\\qb\" 'x\\\\' \"\\0\\00\\000\\0000\"",
        "a\r\nb\rc\n\nd\r\r\n",
        "A Mixed CASE word #comment\n/slash/ x",
        ""};
    for (int i = 0; i < texts.length; i++) {
      tokens(i + " default", texts[i], new StreamTokenizer(new StringReader(texts[i])));
      StreamTokenizer t = new StreamTokenizer(new StringReader(texts[i]));
      t.eolIsSignificant(true);
      t.slashSlashComments(true);
      t.slashStarComments(true);
      t.lowerCaseMode(true);
      t.ordinaryChar('/');
      t.commentChar('#');
      tokens(i + " configured", texts[i], t);
      t = new StreamTokenizer(new StringReader(texts[i]));
      t.resetSyntax();
      t.wordChars('a', 'z');
      t.whitespaceChars(' ', ' ');
      t.ordinaryChars('0', '5');
      t.quoteChar('x');
      t.parseNumbers();
      t.wordChars(-5, 300);
      t.ordinaryChar(-1);
      t.ordinaryChar(1000);
      t.whitespaceChars('\n', '\n');
      tokens(i + " reset", texts[i], t);
    }
    StreamTokenizer t = new StreamTokenizer(new StringReader("a b"));
    System.out.print("pushBack " + t + " ");
    t.pushBack();
    System.out.print(t.nextToken() + " ");
    t.pushBack();
    System.out.print(t.nextToken() + " " + t.sval + " ");
    System.out.println(t.nextToken() + " " + t.sval + " " + t.nextToken() + " " + t.nextToken() + " " + t.lineno());
    @SuppressWarnings("deprecation")
    StreamTokenizer bytes = new StreamTokenizer(new ByteArrayInputStream("w\u00e9 12".getBytes("ISO-8859-1")));
    tokens("bytes", "", bytes);
    t = new StreamTokenizer(new StringReader("6 'c' x"));
    t.nextToken();
    t.ttype = 'q';
    System.out.println("forged " + t);
    t.ttype = 1000;
    System.out.println("forged " + t);
  }

  static void pipes() throws Exception {
    System.out.println("== pipes");
    final PipedInputStream in = new PipedInputStream(64);
    final PipedOutputStream out = new PipedOutputStream(in);
    Thread writer = new Thread() {
      public void run() {
        try {
          for (int i = 0; i < 20000; i++) {
            out.write(i);
            if (i % 1000 == 0) {
              out.write(new byte[300], 0, 300);
            }
          }
          out.flush();
          out.close();
        } catch (IOException e) {
          System.out.println("writer " + e);
        }
      }
    };
    writer.start();
    long sum = 0;
    int count = 0;
    byte[] b = new byte[100];
    int n;
    while ((n = in.read(b, 0, 100)) != -1) {
      for (int i = 0; i < n; i++) {
        sum += b[i] & 0xff;
      }
      count += n;
    }
    writer.join();
    System.out.println("bytes " + count + " sum " + sum + " then " + in.read() + " avail " + in.available());
    in.close();

    final PipedInputStream dead = new PipedInputStream();
    final PipedOutputStream deadOut = new PipedOutputStream(dead);
    Thread once = new Thread() {
      public void run() {
        try {
          deadOut.write("hi".getBytes());
        } catch (IOException e) {
          System.out.println("once " + e);
        }
      }
    };
    once.start();
    once.join();
    p("after writer died", new Io() { public Object run() throws Exception { return dead.available() + " " + (char) dead.read() + (char) dead.read(); } });
    p("write end dead", new Io() { public Object run() throws Exception { return dead.read(); } });

    final PipedInputStream broken = new PipedInputStream();
    final PipedOutputStream brokenOut = new PipedOutputStream(broken);
    Thread brief = new Thread() {
      public void run() {
        try {
          brokenOut.write('x');
          Thread.sleep(500);
        } catch (Exception e) {
          System.out.println("brief " + e);
        }
      }
    };
    brief.start();
    while (broken.available() == 0) {
      Thread.sleep(5);
    }
    p("pipe broken", new Io() { public Object run() throws Exception { return (char) broken.read() + " " + broken.read(); } });

    final PipedInputStream gone = new PipedInputStream(4);
    final PipedOutputStream goneOut = new PipedOutputStream(gone);
    Thread reader = new Thread() {
      public void run() {
        try {
          gone.read();
        } catch (IOException e) {
          System.out.println("reader " + e);
        }
      }
    };
    goneOut.write('a');
    reader.start();
    reader.join();
    p("read end dead", new Io() { public Object run() throws Exception { goneOut.write(new byte[10]); return null; } });

    p("not connected read", new Io() { public Object run() throws Exception { return new PipedInputStream().read(); } });
    p("not connected write", new Io() { public Object run() throws Exception { new PipedOutputStream().write(1); return null; } });
    p("already connected", new Io() { public Object run() throws Exception { new PipedOutputStream(in); return null; } });
    p("connect null", new Io() { public Object run() throws Exception { new PipedOutputStream().connect(null); return null; } });
    p("size 0", new Io() { public Object run() throws Exception { return new PipedInputStream(0); } });
    p("closed by reader", new Io() { public Object run() throws Exception {
      PipedInputStream i = new PipedInputStream(); PipedOutputStream o = new PipedOutputStream(i); i.close(); o.write(1); return null; } });
    p("read after reader close", new Io() { public Object run() throws Exception {
      PipedInputStream i = new PipedInputStream(); new PipedOutputStream(i); i.close(); return i.read(); } });
    p("write after writer close", new Io() { public Object run() throws Exception {
      PipedInputStream i = new PipedInputStream(); PipedOutputStream o = new PipedOutputStream(i); o.close(); return i.read() + " " + i.read(); } });
    p("connect from input", new Io() { public Object run() throws Exception {
      PipedInputStream i = new PipedInputStream(); PipedOutputStream o = new PipedOutputStream(); i.connect(o); o.write(7); return i.read() + " " + i.available(); } });

    final PipedReader cr = new PipedReader(8);
    final PipedWriter cw = new PipedWriter(cr);
    Thread cwriter = new Thread() {
      public void run() {
        try {
          for (int i = 0; i < 500; i++) {
            cw.write("line " + i + "\n");
          }
          cw.write("end".toCharArray(), 0, 3);
          cw.flush();
          cw.close();
        } catch (IOException e) {
          System.out.println("char writer " + e);
        }
      }
    };
    cwriter.start();
    BufferedReader br = new BufferedReader(cr);
    int lines = 0;
    String last = null;
    String l;
    while ((l = br.readLine()) != null) {
      lines++;
      last = l;
    }
    cwriter.join();
    System.out.println("char pipe lines " + lines + " last " + last);
    p("char closed read", new Io() { public Object run() throws Exception { return cr.read(); } });
    p("char ready", new Io() { public Object run() throws Exception { return cr.ready(); } });
    p("char not connected", new Io() { public Object run() throws Exception { return new PipedReader().read(); } });
    p("char not connected write", new Io() { public Object run() throws Exception { new PipedWriter().write('a'); return null; } });
    p("char not connected ready", new Io() { public Object run() throws Exception { return new PipedReader().ready(); } });
    p("char already", new Io() { public Object run() throws Exception { new PipedWriter(cr); return null; } });
    p("char size", new Io() { public Object run() throws Exception { return new PipedReader(-1); } });
    p("char closed write", new Io() { public Object run() throws Exception {
      PipedReader r = new PipedReader(); PipedWriter w = new PipedWriter(r); w.close(); w.write('a'); return null; } });
    p("char reader closed write", new Io() { public Object run() throws Exception {
      PipedReader r = new PipedReader(); PipedWriter w = new PipedWriter(r); r.close(); w.write('a'); return null; } });
    p("char reader closed flush", new Io() { public Object run() throws Exception {
      PipedReader r = new PipedReader(); PipedWriter w = new PipedWriter(r); r.close(); w.flush(); return null; } });
    p("char connect closed", new Io() { public Object run() throws Exception {
      PipedReader r = new PipedReader(); r.close(); new PipedWriter(r); return null; } });
    final PipedReader deadR = new PipedReader();
    final PipedWriter deadW = new PipedWriter(deadR);
    Thread cOnce = new Thread() {
      public void run() {
        try {
          deadW.write("ok");
        } catch (IOException e) {
          System.out.println("char once " + e);
        }
      }
    };
    cOnce.start();
    cOnce.join();
    p("char after writer died", new Io() { public Object run() throws Exception { char[] c = new char[5]; int n = deadR.read(c, 0, 5); return n + new String(c, 0, n); } });
    p("char write end dead", new Io() { public Object run() throws Exception { return deadR.read(new char[2], 0, 2); } });
    p("char ready dead", new Io() { public Object run() throws Exception { return deadR.ready(); } });
  }

  public static void main(String[] args) throws Exception {
    charArrays();
    pushback();
    lineNumbers();
    filtersAndSequences();
    tokenizer();
    pipes();
    // Standard input and output are pipes here: no console.
    System.out.println("console " + System.console());
  }
}
