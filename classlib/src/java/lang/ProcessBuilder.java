package java.lang;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;

/** The command, directory, environment and redirects of processes to start. */
public final class ProcessBuilder {
  private List<String> command;
  private File directory;
  private Map<String, String> environment;
  private boolean redirectErrorStream;
  private Redirect[] redirects;

  public ProcessBuilder(List<String> command) {
    if (command == null) {
      throw new NullPointerException();
    }
    this.command = command;
  }

  public ProcessBuilder(String... command) {
    this.command = new ArrayList<String>(command.length);
    for (String arg : command) {
      this.command.add(arg);
    }
  }

  public ProcessBuilder command(List<String> command) {
    if (command == null) {
      throw new NullPointerException();
    }
    this.command = command;
    return this;
  }

  public ProcessBuilder command(String... command) {
    this.command = new ArrayList<String>(command.length);
    for (String arg : command) {
      this.command.add(arg);
    }
    return this;
  }

  public List<String> command() {
    return command;
  }

  public Map<String, String> environment() {
    if (environment == null) {
      environment = new ProcessEnvironment(System.getenv());
    }
    return environment;
  }

  public File directory() {
    return directory;
  }

  public ProcessBuilder directory(File directory) {
    this.directory = directory;
    return this;
  }

  /** Where a child's standard stream comes from or goes to. */
  public abstract static class Redirect {
    /** The kinds of redirect. */
    public enum Type {
      PIPE,
      INHERIT,
      READ,
      WRITE,
      APPEND
    }

    public static final Redirect PIPE = new Redirect() {
      public Type type() {
        return Type.PIPE;
      }

      public String toString() {
        return type().toString();
      }
    };

    public static final Redirect INHERIT = new Redirect() {
      public Type type() {
        return Type.INHERIT;
      }

      public String toString() {
        return type().toString();
      }
    };

    public abstract Type type();

    public File file() {
      return null;
    }

    boolean append() {
      throw new UnsupportedOperationException();
    }

    private Redirect() {}

    private static final class ToFile extends Redirect {
      private final File file;
      private final Type type;

      ToFile(File file, Type type) {
        this.file = file;
        this.type = type;
      }

      public Type type() {
        return type;
      }

      public File file() {
        return file;
      }

      boolean append() {
        return type == Type.APPEND;
      }

      public String toString() {
        String what = type == Type.READ ? "read from" : type == Type.WRITE ? "write to" : "append to";
        return "redirect to " + what + " file \"" + file + "\"";
      }
    }

    public static Redirect from(File file) {
      if (file == null) {
        throw new NullPointerException();
      }
      return new ToFile(file, Type.READ);
    }

    public static Redirect to(File file) {
      if (file == null) {
        throw new NullPointerException();
      }
      return new ToFile(file, Type.WRITE);
    }

    public static Redirect appendTo(File file) {
      if (file == null) {
        throw new NullPointerException();
      }
      return new ToFile(file, Type.APPEND);
    }

    public boolean equals(Object obj) {
      if (obj == this) {
        return true;
      }
      if (!(obj instanceof ToFile) || !(this instanceof ToFile)) {
        return false;
      }
      Redirect r = (Redirect) obj;
      return r.type() == type() && file().equals(r.file());
    }

    public int hashCode() {
      File f = file();
      return f == null ? super.hashCode() : f.hashCode();
    }
  }

  private Redirect[] redirects() {
    if (redirects == null) {
      redirects = new Redirect[] {Redirect.PIPE, Redirect.PIPE, Redirect.PIPE};
    }
    return redirects;
  }

  public ProcessBuilder redirectInput(Redirect source) {
    if (source.type() == Redirect.Type.WRITE || source.type() == Redirect.Type.APPEND) {
      throw new IllegalArgumentException("Redirect invalid for reading: " + source);
    }
    redirects()[0] = source;
    return this;
  }

  public ProcessBuilder redirectOutput(Redirect destination) {
    if (destination.type() == Redirect.Type.READ) {
      throw new IllegalArgumentException("Redirect invalid for writing: " + destination);
    }
    redirects()[1] = destination;
    return this;
  }

  public ProcessBuilder redirectError(Redirect destination) {
    if (destination.type() == Redirect.Type.READ) {
      throw new IllegalArgumentException("Redirect invalid for writing: " + destination);
    }
    redirects()[2] = destination;
    return this;
  }

  public ProcessBuilder redirectInput(File file) {
    return redirectInput(Redirect.from(file));
  }

  public ProcessBuilder redirectOutput(File file) {
    return redirectOutput(Redirect.to(file));
  }

  public ProcessBuilder redirectError(File file) {
    return redirectError(Redirect.to(file));
  }

  public Redirect redirectInput() {
    return redirects == null ? Redirect.PIPE : redirects[0];
  }

  public Redirect redirectOutput() {
    return redirects == null ? Redirect.PIPE : redirects[1];
  }

  public Redirect redirectError() {
    return redirects == null ? Redirect.PIPE : redirects[2];
  }

  public ProcessBuilder inheritIO() {
    Arrays.fill(redirects(), Redirect.INHERIT);
    return this;
  }

  public boolean redirectErrorStream() {
    return redirectErrorStream;
  }

  public ProcessBuilder redirectErrorStream(boolean redirectErrorStream) {
    this.redirectErrorStream = redirectErrorStream;
    return this;
  }

  public Process start() throws IOException {
    String[] cmdarray = command.toArray(new String[command.size()]);
    for (String arg : cmdarray) {
      if (arg == null) {
        throw new NullPointerException();
      }
    }
    String prog = cmdarray[0];
    for (String arg : cmdarray) {
      if (arg.indexOf('\u0000') >= 0) {
        throw new IOException("invalid null character in command");
      }
    }
    String dir = directory == null ? null : directory.toString();
    try {
      return ProcessImpl.start(cmdarray, environment, dir, redirects, redirectErrorStream);
    } catch (IOException e) {
      throw new IOException("Cannot run program \"" + prog + "\""
          + (dir == null ? "" : " (in directory \"" + dir + "\")") + ": " + e.getMessage(), e);
    }
  }

  /** The input stream of a child stream that is not a pipe: always at its end. */
  static final class NullInputStream extends InputStream {
    static final NullInputStream INSTANCE = new NullInputStream();

    private NullInputStream() {}

    public int read() {
      return -1;
    }

    public int available() {
      return 0;
    }
  }

  /** The output stream of a child stream that is not a pipe: every write fails. */
  static final class NullOutputStream extends OutputStream {
    static final NullOutputStream INSTANCE = new NullOutputStream();

    private NullOutputStream() {}

    public void write(int b) throws IOException {
      throw new IOException("Stream closed");
    }
  }
}
