package java.lang;

import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.ByteArrayInputStream;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/**
 * A child process spawned by the kernel. Its pipe ends are file descriptors of the runtime; a
 * daemon thread "process reaper" waits for the child's end, records its status (128 + n after
 * signal n) and then drains what the output pipes still hold and closes them, so an ended
 * process leaves no descriptor open.
 */
final class ProcessImpl extends Process {
  /** fds[i] asks the kernel for a pipe; -2 in fds[2] joins standard error to output. */
  private static final int PIPE = -1;
  private static final int JOIN_OUTPUT = -2;

  private final long pid;
  private int exitcode;
  private boolean hasExited;

  private final OutputStream stdin;
  private final InputStream stdout;
  private final InputStream stderr;

  /**
   * Starts the program: args and the environment are NUL-ended texts (env null: this
   * process's environment), dir a NUL-ended path or null. fds holds for each standard stream
   * PIPE, JOIN_OUTPUT or the descriptor number the child gets; on return the parent's pipe
   * ends, -1 where there is none. An IOException says "error=N, text" of the failed start.
   */
  private static native long spawn(byte[] args, byte[] env, byte[] dir, int[] fds)
      throws IOException;

  /** Gives the descriptor the kernel's file over the handle, which it then owns. */
  private static native void attach(FileDescriptor fd, int handle);

  /** The system's handle of an open descriptor. */
  private static native int handleOf(FileDescriptor fd) throws IOException;

  /** Waits for the child's end: its exit status, or 128 + n after signal n. */
  private static native int waitForExit(long pid);

  /** Sends SIGTERM, or SIGKILL when forced. */
  private static native void kill(long pid, boolean force);

  private static byte[] nulEnded(String[] texts) {
    StringBuilder sb = new StringBuilder();
    for (String t : texts) {
      sb.append(t).append('\u0000');
    }
    return sb.toString().getBytes();
  }

  static Process start(String[] cmd, Map<String, String> environment, String dir,
                       ProcessBuilder.Redirect[] redirects, boolean redirectErrorStream)
      throws IOException {
    byte[] args = nulEnded(cmd);
    byte[] env = environment == null ? null
                                     : ((ProcessEnvironment) environment).toEnvironmentBlock();
    byte[] dirBytes = dir == null ? null : nulEnded(new String[] {dir});
    int[] fds = {PIPE, PIPE, PIPE};
    FileInputStream in = null;
    FileOutputStream out = null;
    FileOutputStream err = null;
    try {
      if (redirects != null) {
        ProcessBuilder.Redirect r = redirects[0];
        if (r == ProcessBuilder.Redirect.INHERIT) {
          fds[0] = 0;
        } else if (r != ProcessBuilder.Redirect.PIPE) {
          in = new FileInputStream(r.file());
          fds[0] = handleOf(in.getFD());
        }
        r = redirects[1];
        if (r == ProcessBuilder.Redirect.INHERIT) {
          fds[1] = 1;
        } else if (r != ProcessBuilder.Redirect.PIPE) {
          out = new FileOutputStream(r.file(), r.append());
          fds[1] = handleOf(out.getFD());
        }
        r = redirects[2];
        if (redirectErrorStream) {
          fds[2] = JOIN_OUTPUT;
        } else if (r == ProcessBuilder.Redirect.INHERIT) {
          fds[2] = 2;
        } else if (r != ProcessBuilder.Redirect.PIPE) {
          err = new FileOutputStream(r.file(), r.append());
          fds[2] = handleOf(err.getFD());
        }
      } else if (redirectErrorStream) {
        fds[2] = JOIN_OUTPUT;
      }
      long pid = spawn(args, env, dirBytes, fds);
      return new ProcessImpl(pid, fds);
    } finally {
      closeQuietly(in);
      closeQuietly(out);
      closeQuietly(err);
    }
  }

  private static void closeQuietly(java.io.Closeable c) {
    if (c == null) {
      return;
    }
    try {
      c.close();
    } catch (IOException ignored) {
      // the child has its own copy; the parent's close has nothing to report
    }
  }

  private static FileDescriptor descriptor(int handle) {
    FileDescriptor fd = new FileDescriptor();
    attach(fd, handle);
    return fd;
  }

  private ProcessImpl(long pid, int[] fds) {
    this.pid = pid;
    stdin = fds[0] == -1 ? ProcessBuilder.NullOutputStream.INSTANCE
                         : new PipeOutputStream(descriptor(fds[0]));
    stdout = fds[1] == -1 ? ProcessBuilder.NullInputStream.INSTANCE
                          : new PipeInputStream(descriptor(fds[1]));
    stderr = fds[2] == -1 ? ProcessBuilder.NullInputStream.INSTANCE
                          : new PipeInputStream(descriptor(fds[2]));
    Thread reaper = new Thread(new Runnable() {
      public void run() {
        int code = waitForExit(ProcessImpl.this.pid);
        synchronized (ProcessImpl.this) {
          exitcode = code;
          hasExited = true;
          ProcessImpl.this.notifyAll();
        }
        if (stdout instanceof PipeInputStream) {
          ((PipeInputStream) stdout).processExited();
        }
        if (stderr instanceof PipeInputStream) {
          ((PipeInputStream) stderr).processExited();
        }
        if (stdin instanceof PipeOutputStream) {
          ((PipeOutputStream) stdin).processExited();
        }
      }
    }, "process reaper");
    reaper.setDaemon(true);
    reaper.start();
  }

  public OutputStream getOutputStream() {
    return stdin;
  }

  public InputStream getInputStream() {
    return stdout;
  }

  public InputStream getErrorStream() {
    return stderr;
  }

  public synchronized int waitFor() throws InterruptedException {
    while (!hasExited) {
      wait();
    }
    return exitcode;
  }

  @Override
  public synchronized boolean waitFor(long timeout, TimeUnit unit) throws InterruptedException {
    if (hasExited) {
      return true;
    }
    if (timeout <= 0) {
      return false;
    }
    long left = unit.toNanos(timeout);
    long deadline = System.nanoTime() + left;
    while (!hasExited && left > 0) {
      wait(Math.max(TimeUnit.NANOSECONDS.toMillis(left + 999999), 1));
      left = deadline - System.nanoTime();
    }
    return hasExited;
  }

  public synchronized int exitValue() {
    if (!hasExited) {
      throw new IllegalThreadStateException("process hasn't exited");
    }
    return exitcode;
  }

  private void destroy(boolean force) {
    synchronized (this) {
      // A reaped child's number may already belong to another process.
      if (!hasExited) {
        kill(pid, force);
      }
    }
    closeQuietly(stdin);
    closeQuietly(stdout);
    closeQuietly(stderr);
  }

  public void destroy() {
    destroy(false);
  }

  @Override
  public Process destroyForcibly() {
    destroy(true);
    return this;
  }

  @Override
  public synchronized boolean isAlive() {
    return !hasExited;
  }

  /** A child's output: once it has ended, what the pipe still holds is kept in memory. */
  private static final class PipeInputStream extends BufferedInputStream {
    private boolean closed;

    PipeInputStream(FileDescriptor fd) {
      super(new FileInputStream(fd));
    }

    synchronized void processExited() {
      if (closed || !(in instanceof FileInputStream)) {
        return;
      }
      try {
        InputStream pipe = in;
        byte[] rest = new byte[0];
        int n = 0;
        int avail;
        while ((avail = pipe.available()) > 0) {
          rest = java.util.Arrays.copyOf(rest, n + avail);
          int got = pipe.read(rest, n, avail);
          if (got <= 0) {
            break;
          }
          n += got;
        }
        in = new ByteArrayInputStream(rest, 0, n);
        pipe.close();
      } catch (IOException ignored) {
        // the pipe stays as it is; reads report its error
      }
    }

    @Override
    public void close() throws IOException {
      synchronized (this) {
        closed = true;
      }
      super.close();
    }
  }

  /** A child's input: closed when the child has ended. */
  private static final class PipeOutputStream extends BufferedOutputStream {
    PipeOutputStream(FileDescriptor fd) {
      super(new FileOutputStream(fd));
    }

    synchronized void processExited() {
      OutputStream pipe = out;
      if (pipe != null && pipe != ProcessBuilder.NullOutputStream.INSTANCE) {
        try {
          pipe.close();
        } catch (IOException ignored) {
          // nothing reads it any more
        }
        out = ProcessBuilder.NullOutputStream.INSTANCE;
      }
    }
  }
}
