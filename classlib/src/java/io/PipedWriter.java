package java.io;

/** The writing end of a character pipe: every character goes into the connected PipedReader. */
public class PipedWriter extends Writer {
  private PipedReader sink;
  private boolean closed;

  public PipedWriter(PipedReader snk) throws IOException {
    connect(snk);
  }

  public PipedWriter() {}

  public synchronized void connect(PipedReader snk) throws IOException {
    if (snk == null) {
      throw new NullPointerException();
    } else if (sink != null || snk.connected) {
      throw new IOException("Already connected");
    } else if (snk.closedByReader || closed) {
      throw new IOException("Pipe closed");
    }
    sink = snk;
    snk.in = -1;
    snk.out = 0;
    snk.connected = true;
  }

  public void write(int c) throws IOException {
    if (sink == null) {
      throw new IOException("Pipe not connected");
    }
    sink.receive(c);
  }

  public void write(char[] cbuf, int off, int len) throws IOException {
    if (sink == null) {
      throw new IOException("Pipe not connected");
    } else if ((off | len | (off + len) | (cbuf.length - (off + len))) < 0) {
      throw new IndexOutOfBoundsException();
    }
    sink.receive(cbuf, off, len);
  }

  public synchronized void flush() throws IOException {
    if (sink != null) {
      if (sink.closedByReader || closed) {
        throw new IOException("Pipe closed");
      }
      synchronized (sink) {
        sink.notifyAll();
      }
    }
  }

  public void close() throws IOException {
    closed = true;
    if (sink != null) {
      sink.receivedLast();
    }
  }
}
