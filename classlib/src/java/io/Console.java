package java.io;

import java.util.Formatter;

/**
 * The character console of a session whose standard input and output are terminals. Reads
 * come from standard input, writes go to standard output; readPassword turns the terminal's
 * echo off while it reads and turns it back on, also at shutdown if the program ends while
 * reading.
 */
public final class Console implements Flushable {
  private static Console cons;
  private static boolean echoOff;

  private final Object readLock = new Object();
  private final Object writeLock = new Object();
  private final PrintWriter pw;
  private final Formatter formatter;
  private final Reader reader;
  private final BufferedReader lines;

  static {
    sun.misc.SharedSecrets.setJavaIOAccess(new sun.misc.JavaIOAccess() {
      public Console console() {
        synchronized (Console.class) {
          if (cons == null && istty()) {
            cons = new Console();
          }
          return cons;
        }
      }
    });
  }

  /** Whether standard input and output are both terminals. */
  private static native boolean istty();

  /** Sets the terminal's echo; the state it had. IOException when it cannot be changed. */
  private static native boolean echo(boolean on) throws IOException;

  private Console() {
    OutputStreamWriter out = new OutputStreamWriter(new FileOutputStream(FileDescriptor.out));
    pw = new PrintWriter(out, true) {
      public void close() {}
    };
    formatter = new Formatter(pw);
    reader = new InputStreamReader(new FileInputStream(FileDescriptor.in)) {
      public void close() {}
    };
    lines = new BufferedReader(reader);
  }

  public PrintWriter writer() {
    return pw;
  }

  public Reader reader() {
    return reader;
  }

  public Console format(String fmt, Object... args) {
    synchronized (writeLock) {
      formatter.format(fmt, args).flush();
    }
    return this;
  }

  public Console printf(String format, Object... args) {
    return format(format, args);
  }

  public String readLine(String fmt, Object... args) {
    synchronized (writeLock) {
      synchronized (readLock) {
        if (fmt.length() != 0) {
          format(fmt, args);
        }
        try {
          return lines.readLine();
        } catch (IOException e) {
          throw new IOError(e);
        }
      }
    }
  }

  public String readLine() {
    return readLine("");
  }

  public char[] readPassword(String fmt, Object... args) {
    synchronized (writeLock) {
      synchronized (readLock) {
        boolean wasOn;
        try {
          wasOn = echo(false);
          synchronized (Console.class) {
            echoOff = true;
          }
        } catch (IOException e) {
          throw new IOError(e);
        }
        String line;
        IOError failure = null;
        try {
          if (fmt.length() != 0) {
            format(fmt, args);
          }
          line = lines.readLine();
        } catch (IOException e) {
          failure = new IOError(e);
          line = null;
        } finally {
          try {
            echo(wasOn);
            synchronized (Console.class) {
              echoOff = false;
            }
          } catch (IOException e) {
            if (failure == null) {
              failure = new IOError(e);
            }
          }
        }
        if (failure != null) {
          throw failure;
        }
        // The Enter the user typed was not echoed.
        pw.println();
        if (line == null) {
          return null;
        }
        char[] password = line.toCharArray();
        return password;
      }
    }
  }

  public char[] readPassword() {
    return readPassword("");
  }

  public void flush() {
    pw.flush();
  }

  /** Turns echo back on at shutdown when the program ends inside readPassword. */
  private static final class EchoRestorer extends Thread {
    public void run() {
      synchronized (Console.class) {
        if (!echoOff) {
          return;
        }
      }
      try {
        echo(true);
      } catch (IOException ignored) {
        // the terminal is gone; nothing to restore
      }
    }
  }

  static {
    Runtime.getRuntime().addShutdownHook(new EchoRestorer());
  }
}
