import java.io.*;
import java.util.*;
import java.util.concurrent.TimeUnit;

/** Child processes: a /bin/sh -c table of exits, signals, pipes, redirects and environment. */
public class Processes {
  static String readAll(InputStream in) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] b = new byte[4096];
    int n;
    while ((n = in.read(b)) != -1) {
      out.write(b, 0, n);
    }
    return out.toString("UTF-8");
  }

  /** The scratch directory, printed as DIR. */
  static String scratch = "\u0000";

  static String show(String s) {
    return "\"" + s.replace(scratch, "DIR").replace("\n", "\\n") + "\"";
  }

  static void run(String title, ProcessBuilder pb, String input) {
    try {
      Process p = pb.start();
      if (input != null) {
        OutputStream o = p.getOutputStream();
        o.write(input.getBytes("UTF-8"));
        o.close();
      }
      String out = readAll(p.getInputStream());
      String err = readAll(p.getErrorStream());
      int code = p.waitFor();
      System.out.println(title + ": exit " + code + " out " + show(out) + " err " + show(err) + " alive " + p.isAlive() + " value " + p.exitValue());
    } catch (Exception e) {
      System.out.println(title + ": " + String.valueOf(e).replace(scratch, "DIR"));
    }
  }

  static ProcessBuilder sh(String script) {
    return new ProcessBuilder("/bin/sh", "-c", script);
  }

  static int openDescriptors() {
    String[] names = new File("/proc/self/fd").list();
    return names == null ? -1 : names.length;
  }

  public static void main(String[] args) throws Exception {
    String[][] table = {
        {"exit 0", "exit 0"}, {"exit 3", "exit 3"}, {"exit 255", "exit 255"}, {"exit 256", "exit 256"},
        {"echo", "echo hello; echo world"}, {"stderr", "echo oops >&2; exit 1"},
        {"both", "echo out; echo err >&2"}, {"sigterm", "kill -TERM $$"}, {"sigkill", "kill -KILL $$"},
        {"sighup", "kill -HUP $$"}, {"sigsegv", "kill -SEGV $$"}, {"sigpipe default", "kill -PIPE $$"},
        {"args", "printf '[%s]' \"$0\" \"$@\""}, {"utf-8", "printf '\\303\\274ber'"},
        {"big", "i=0; while [ $i -lt 3000 ]; do echo line $i; i=$((i+1)); done | tail -2"},
        {"cat", "cat"}, {"wc", "wc -c"}};
    for (String[] row : table) {
      run(row[0], sh(row[1]), row[0].equals("cat") ? "piped \u00e9\n" : row[0].equals("wc") ? "12345" : null);
    }
    // A child that fills its pipe before the parent reads anything.
    Process filler = sh("head -c 300000 /dev/zero; echo done >&2").start();
    Thread.sleep(100);
    String out = readAll(filler.getInputStream());
    String err = readAll(filler.getErrorStream());
    System.out.println("filler: " + out.length() + " " + show(err) + " exit " + filler.waitFor());
    // A child that reads more than the pipe holds.
    Process sink = sh("wc -c").start();
    OutputStream so = sink.getOutputStream();
    byte[] chunk = new byte[8192];
    for (int i = 0; i < 40; i++) {
      so.write(chunk);
    }
    so.close();
    System.out.println("sink: " + show(readAll(sink.getInputStream()).trim()) + " exit " + sink.waitFor());

    ProcessBuilder args3 = new ProcessBuilder("/bin/sh", "-c", "echo \"$1|$2|$3\"", "zero", "a b", "", "c\u00e9");
    run("arguments", args3, null);
    run("redirectErrorStream", sh("echo one; echo two >&2; echo three").redirectErrorStream(true), null);

    File dir = new File(System.getProperty("java.io.tmpdir"), "qvm-processes-" + new Random().nextInt(1 << 30));
    dir.mkdir();
    scratch = dir.getPath();
    try {
      run("directory", sh("pwd").directory(dir), null);
      ProcessBuilder envb = sh("echo \"$QVM_A|$QVM_B|${HOME:-none}|$PATH\"");
      envb.environment().put("QVM_A", "set");
      envb.environment().put("QVM_B", "x=y");
      envb.environment().remove("HOME");
      run("environment", envb, null);
      ProcessBuilder empty = sh("env | wc -l");
      empty.environment().clear();
      run("empty environment", empty, null);
      File outFile = new File(dir, "out.txt");
      File inFile = new File(dir, "in.txt");
      FileOutputStream fo = new FileOutputStream(inFile);
      fo.write("from file\n".getBytes());
      fo.close();
      run("redirect in/out", sh("cat; echo to err >&2").redirectInput(inFile).redirectOutput(outFile), null);
      run("append", sh("echo appended").redirectOutput(ProcessBuilder.Redirect.appendTo(outFile)), null);
      run("error to file", sh("echo e1 >&2; echo o1").redirectError(outFile), null);
      System.out.println("file: " + show(readAll(new FileInputStream(outFile))));
      run("out file and join", sh("echo x; echo y >&2").redirectOutput(outFile).redirectErrorStream(true), null);
      System.out.println("file: " + show(readAll(new FileInputStream(outFile))));
      try {
        sh("cat").redirectInput(new File(dir, "none")).start();
      } catch (IOException e) {
        // The cause's own text is the file stream's (tests/javarun/divergences.txt).
        System.out.println("missing input file: " + e.getClass().getName() + " "
            + e.getMessage().startsWith("Cannot run program \"/bin/sh\": ") + " "
            + e.getCause().getClass().getName());
      }
      run("missing program", new ProcessBuilder("qvm-no-such-program"), null);
      run("missing path", new ProcessBuilder("/nonexistent/qvm-prog"), null);
      run("not executable", new ProcessBuilder(inFile.getPath()), null);
      run("a directory", new ProcessBuilder(dir.getPath()), null);
      run("missing directory", sh("pwd").directory(new File(dir, "none")), null);
      run("nul", new ProcessBuilder("/bin/echo", "a\u0000b"), null);
      try {
        new ProcessBuilder(new ArrayList<String>()).start();
      } catch (IndexOutOfBoundsException e) {
        System.out.println("empty command: " + e.getClass().getName());
      }
      try {
        new ProcessBuilder("/bin/echo", null).start();
      } catch (NullPointerException e) {
        System.out.println("null argument: NPE");
      }
      new File(dir, "out.txt").delete();
      inFile.delete();
    } finally {
      dir.delete();
    }

    Process sleeper = new ProcessBuilder("sleep", "30").start();
    try {
      sleeper.exitValue();
    } catch (IllegalThreadStateException e) {
      System.out.println("running: " + e);
    }
    System.out.println("wait 50ms: " + sleeper.waitFor(50, TimeUnit.MILLISECONDS) + " 0: " + sleeper.waitFor(0, TimeUnit.SECONDS) + " alive " + sleeper.isAlive());
    sleeper.destroy();
    System.out.println("destroy: " + sleeper.waitFor() + " alive " + sleeper.isAlive() + " wait again " + sleeper.waitFor(1, TimeUnit.SECONDS));
    sleeper.destroy();
    Process hard = sh("trap '' TERM; sleep 30").start();
    Thread.sleep(100);
    System.out.println("forcibly: " + (hard.destroyForcibly() == hard) + " " + hard.waitFor());
    try {
      hard.getOutputStream().write(1);
      hard.getOutputStream().flush();
    } catch (IOException e) {
      // "Stream closed" or "Stream Closed", as the reaper or destroy closed it first.
      System.out.println("write after destroy: " + e.getClass().getName());
    }
    Process inherit = sh("echo inherited out; echo inherited err >&2").inheritIO().start();
    System.out.println("inherit: " + inherit.waitFor() + " " + inherit.getInputStream().read() + " " + inherit.getErrorStream().available());
    try {
      inherit.getOutputStream().write(1);
    } catch (IOException e) {
      System.out.println("null stream: " + e);
    }
    Process exec = Runtime.getRuntime().exec("/bin/sh -c  exit\t7");
    System.out.println("exec string: " + exec.waitFor());
    Process exec2 = Runtime.getRuntime().exec(new String[] {"/bin/sh", "-c", "echo $V$W"}, new String[] {"V=1", "W=two", "bogus"});
    System.out.println("exec env: " + show(readAll(exec2.getInputStream())) + " " + exec2.waitFor());
    Process exec3 = Runtime.getRuntime().exec("pwd", null, new File("/"));
    System.out.println("exec dir: " + show(readAll(exec3.getInputStream())) + " " + exec3.waitFor());
    try {
      Runtime.getRuntime().exec("");
    } catch (IllegalArgumentException e) {
      System.out.println("exec empty: " + e);
    }
    try {
      Runtime.getRuntime().exec(" \t");
    } catch (IndexOutOfBoundsException e) {
      System.out.println("exec blank: " + e.getClass().getName());
    }

    ProcessBuilder pb = new ProcessBuilder("a", "b");
    System.out.println(pb.command() + " " + pb.directory() + " " + pb.redirectInput() + " " + pb.redirectOutput() + " " + pb.redirectError() + " " + pb.redirectErrorStream());
    pb.command("c").directory(new File("/tmp")).redirectInput(new File("i")).redirectOutput(new File("o")).redirectError(ProcessBuilder.Redirect.appendTo(new File("e")));
    System.out.println(pb.command() + " " + pb.directory() + " " + pb.redirectInput() + " " + pb.redirectOutput() + " " + pb.redirectError());
    pb.inheritIO();
    System.out.println(pb.redirectInput() + " " + pb.redirectOutput() + " " + pb.redirectError() + " " + pb.redirectInput().type() + " " + pb.redirectInput().file());
    try {
      pb.redirectInput(ProcessBuilder.Redirect.to(new File("x")));
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    try {
      pb.redirectOutput(ProcessBuilder.Redirect.from(new File("x")));
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    try {
      pb.redirectError(ProcessBuilder.Redirect.from(new File("x")));
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    System.out.println(ProcessBuilder.Redirect.to(new File("a")).equals(ProcessBuilder.Redirect.to(new File("a"))) + " "
        + ProcessBuilder.Redirect.to(new File("a")).equals(ProcessBuilder.Redirect.appendTo(new File("a"))) + " "
        + (ProcessBuilder.Redirect.to(new File("a")).hashCode() == new File("a").hashCode()) + " "
        + ProcessBuilder.Redirect.PIPE.equals(ProcessBuilder.Redirect.PIPE) + " " + ProcessBuilder.Redirect.Type.valueOf("APPEND").ordinal());
    Map<String, String> env = new ProcessBuilder().environment();
    String[] bad = {"a=b", "a\u0000", "=x"};
    for (String name : bad) {
      try {
        env.put(name, "v");
        System.out.println("put " + show(name) + " ok");
      } catch (IllegalArgumentException e) {
        System.out.println(e.getMessage().replace('\u0000', '0'));
      }
    }
    try {
      env.put("ok", "v\u0000");
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage().replace('\u0000', '0'));
    }
    env.put("", "empty name");
    System.out.println("env get " + env.get("") + " " + env.containsKey("ok") + " same as system " + new ProcessBuilder().environment().equals(System.getenv()));

    // 100 processes leave no descriptor open.
    int before = openDescriptors();
    for (int i = 0; i < 100; i++) {
      Process p = sh("echo " + i).start();
      if (i % 2 == 0) {
        readAll(p.getInputStream());
      }
      p.waitFor();
      if (i % 3 == 0) {
        p.getInputStream().close();
        p.getErrorStream().close();
        p.getOutputStream().close();
      }
    }
    // Each reaper closes its pipes just after the end is recorded: wait for the last ones.
    int after = openDescriptors();
    for (int i = 0; i < 500 && after > before; i++) {
      Thread.sleep(10);
      after = openDescriptors();
    }
    System.out.println("descriptors after 100 processes: " + (after - before <= 0 ? "none left" : (after - before) + " left"));
  }
}
