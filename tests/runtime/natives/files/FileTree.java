import java.io.File;
import java.io.IOException;

/**
 * java.io.File over a tree the test prepares (links, modes, a listing whose order is the
 * directory's): "links DIR", "perms DIR", "trace DIR", "time DIR", "names DIR",
 * and deleteOnExit with "exit DIR"
 * (System.exit) or "end DIR" (main returns).
 */
public class FileTree {
  private static String rel(String path, String base) {
    return path.startsWith(base) ? "~" + path.substring(base.length()) : path;
  }

  private static String canonical(File f, String base) {
    try {
      return rel(f.getCanonicalPath(), base);
    } catch (IOException e) {
      return e.toString();
    }
  }

  private static void show(File f, String base) {
    System.out.println(f.getName() + ": exists " + f.exists() + " file " + f.isFile() + " dir "
        + f.isDirectory() + " length " + f.length() + " time " + f.lastModified() + " r "
        + f.canRead() + " w " + f.canWrite() + " x " + f.canExecute() + " canonical "
        + canonical(f, base));
  }

  public static void main(String[] args) throws IOException {
    File dir = new File(args[1]);
    String base = dir.getCanonicalPath();
    switch (args[0]) {
      case "links": {
        // Listed as the directory gives the names: no sorting.
        String[] names = dir.list();
        System.out.println("list " + String.join(",", names));
        File[] files = dir.listFiles();
        for (File f : files) {
          show(f, base);
        }
        System.out.println("through dir link " + rel(new File(dir, "dirlink/../file")
            .getCanonicalPath(), base) + " " + new File(dir, "dirlink/inner").isFile());
        System.out.println("link loop " + canonical(new File(dir, "loop/x"), base));
        System.out.println("delete link " + new File(dir, "filelink").delete() + " target "
            + new File(dir, "file").exists() + " broken " + new File(dir, "broken").delete());
        System.out.println("rename link " + new File(dir, "dirlink").renameTo(new File(dir,
            "dirlink2")) + " " + new File(dir, "dirlink2/inner").isFile());
        break;
      }
      case "perms": {
        for (String name : dir.list()) {
          File f = new File(dir, name);
          if (name.startsWith("m")) {
            show(f, base);
          }
        }
        File w = new File(dir, "m644");
        System.out.println("setReadable(false) " + w.setReadable(false) + " " + w.canRead()
            + " setWritable(false,false) " + w.setWritable(false, false) + " " + w.canWrite()
            + " setExecutable(true,false) " + w.setExecutable(true, false) + " "
            + w.canExecute());
        System.out.println("new in locked " + tryCreate(new File(dir, "locked/x")) + " mkdir "
            + new File(dir, "locked/d").mkdir() + " delete " + new File(dir, "locked/f")
            .delete());
        break;
      }
      case "names": {
        // Names as UTF-16 units, sorted by them; then files made under names outside the BMP
        // and with a lone surrogate, found again by those names.
        String[] names = dir.list();
        java.util.Arrays.sort(names);
        for (String name : names) {
          StringBuilder units = new StringBuilder();
          for (int i = 0; i < name.length(); i++) {
            units.append(Integer.toHexString(name.charAt(i))).append(' ');
          }
          System.out.println(units + "exists " + new File(dir, name).exists());
        }
        File made = new File(dir, "made\ud83d\ude00");
        System.out.println("create " + made.createNewFile() + " " + made.exists());
        try (java.io.FileOutputStream out = new java.io.FileOutputStream(new File(dir,
            "lone\ud800"))) {
          out.write(1);
        }
        System.out.println("lone " + new File(dir, "lone?").length());
        System.out.println("canonical " + rel(new File(dir, "\u00e9/../made\ud83d\ude00")
            .getCanonicalPath(), base));
        break;
      }
      case "time": {
        System.out.println(new File(dir, "file").lastModified());
        break;
      }
      case "trace": {
        System.out.println(rel(new File(dir, "sub/../file").getCanonicalPath(), base));
        System.out.println(new File(dir, "file").list() == null);
        System.out.println(new File(dir, "sub").list().length);
        System.out.println(new File(dir, "100%").list().length);
        break;
      }
      case "exit":
      case "end": {
        new File(dir, "sub").deleteOnExit();
        new File(dir, "sub/inner").deleteOnExit();
        new File(dir, "a").deleteOnExit();
        new File(dir, "a").deleteOnExit();
        Runtime.getRuntime().addShutdownHook(new Thread() {
          @Override
          public void run() {
            System.out.println("hook sees " + new File(dir, "a").exists());
          }
        });
        if (args[0].equals("exit")) {
          System.exit(3);
        }
        break;
      }
      default:
        throw new IllegalArgumentException(args[0]);
    }
  }

  private static String tryCreate(File f) {
    try {
      return String.valueOf(f.createNewFile());
    } catch (IOException e) {
      return "IOException: " + e.getMessage();
    }
  }
}
