import java.io.BufferedReader;
import java.io.File;
import java.io.FileFilter;
import java.io.FileReader;
import java.io.FileWriter;
import java.io.FilenameFilter;
import java.io.IOException;
import java.util.Arrays;

/**
 * java.io.File's questions to the file system and its changes, on a scratch tree made in the
 * working directory: attributes, lengths, times, listings, directories, renames, deletes,
 * permissions, canonical paths through links and "..", new and temporary files, space, and
 * FileReader/FileWriter. Listings are printed sorted (their order is the directory's).
 */
public class FileQueries {
  private static void show(String label, File f) {
    System.out.println(label + ": exists " + f.exists() + " file " + f.isFile() + " dir "
        + f.isDirectory() + " hidden " + f.isHidden() + " length " + f.length() + " r "
        + f.canRead() + " w " + f.canWrite() + " x " + f.canExecute());
  }

  private static String sorted(String[] names) {
    if (names == null) {
      return "null";
    }
    String[] copy = names.clone();
    Arrays.sort(copy);
    return Arrays.toString(copy);
  }

  private static String sorted(File[] files) {
    if (files == null) {
      return "null";
    }
    String[] paths = new String[files.length];
    for (int i = 0; i < files.length; i++) {
      paths[i] = files[i].getPath();
    }
    return sorted(paths);
  }

  private static void write(File f, String text) throws IOException {
    try (FileWriter w = new FileWriter(f)) {
      w.write(text);
    }
  }

  private static String read(File f) throws IOException {
    StringBuilder sb = new StringBuilder();
    try (BufferedReader r = new BufferedReader(new FileReader(f))) {
      String line;
      while ((line = r.readLine()) != null) {
        sb.append(line).append('|');
      }
    }
    return sb.toString();
  }

  private static boolean digits(String s) {
    for (int i = 0; i < s.length(); i++) {
      if (s.charAt(i) < '0' || s.charAt(i) > '9') {
        return false;
      }
    }
    return !s.isEmpty();
  }

  /** The path with the working directory's canonical form replaced by "~". */
  private static String rel(String path, String base) {
    return path.startsWith(base) ? "~" + path.substring(base.length()) : path;
  }

  public static void main(String[] args) throws IOException {
    File root = new File("tree");
    System.out.println("mkdir " + root.mkdir() + " again " + root.mkdir());
    String base = new File(".").getCanonicalPath();
    show("root", root);
    show("missing", new File(root, "missing"));
    show("empty path", new File(""));
    show("nul path", new File("tree\u0000x"));

    File a = new File(root, "a.txt");
    System.out.println("createNewFile " + a.createNewFile() + " again " + a.createNewFile());
    show("new file", a);
    write(a, "hello\nworld\n");
    show("written", a);
    System.out.println("read " + read(a));
    try (FileWriter w = new FileWriter(a.getPath(), true)) {
      w.write("more");
    }
    System.out.println("appended " + a.length() + " " + read(a));
    try (FileWriter w = new FileWriter(a, false)) {
      w.write("é€");
    }
    System.out.println("rewritten " + a.length() + " " + read(a));
    write(new File(root, ".hidden"), "h");
    show("dot file", new File(root, ".hidden"));

    System.out.println("setLastModified " + a.setLastModified(1500000000000L) + " "
        + a.lastModified());
    System.out.println("epoch " + a.setLastModified(0) + " " + a.lastModified());
    try {
      a.setLastModified(-1);
    } catch (IllegalArgumentException e) {
      System.out.println("negative: " + e.getMessage());
    }
    System.out.println("missing time " + new File(root, "missing").lastModified()
        + " missing set " + new File(root, "missing").setLastModified(1000));

    File deep = new File(root, "d1/d2/d3");
    System.out.println("mkdir deep " + deep.mkdir() + " mkdirs " + deep.mkdirs() + " again "
        + deep.mkdirs() + " exists " + deep.isDirectory());
    File dotted = new File(root, "d1/../e1/./e2");
    System.out.println("mkdirs dotted " + dotted.mkdirs() + " " + new File(root, "e1/e2")
        .isDirectory());
    System.out.println("mkdirs under file " + new File(a, "sub").mkdirs() + " mkdir under file "
        + new File(a, "sub").mkdir());

    System.out.println("list " + sorted(root.list()));
    System.out.println("list of file " + sorted(a.list()) + " of missing "
        + sorted(new File(root, "missing").list()) + " listFiles of file "
        + sorted(a.listFiles()));
    System.out.println("listFiles " + sorted(root.listFiles()));
    System.out.println("filtered names " + sorted(root.list(new FilenameFilter() {
      @Override
      public boolean accept(File dir, String name) {
        return name.startsWith(".") || name.endsWith(".txt");
      }
    })));
    System.out.println("filtered dirs " + sorted(root.listFiles(new FileFilter() {
      @Override
      public boolean accept(File f) {
        return f.isDirectory();
      }
    })));
    System.out.println("null filters " + sorted(root.list((FilenameFilter) null)) + " "
        + sorted(root.listFiles((FileFilter) null)).length());
    System.out.println("empty dir " + sorted(deep.list()));

    File b = new File(root, "b.txt");
    System.out.println("rename " + a.renameTo(b) + " old " + a.exists() + " new " + b.exists()
        + " missing " + new File(root, "none").renameTo(new File(root, "none2"))
        + " into missing dir " + b.renameTo(new File(root, "nodir/x")));
    try {
      b.renameTo(null);
    } catch (NullPointerException e) {
      System.out.println("rename to null: NullPointerException");
    }
    File moved = new File(root, "e1/moved");
    System.out.println("rename dir " + new File(root, "d1").renameTo(moved) + " "
        + new File(moved, "d2/d3").isDirectory());

    System.out.println("delete non-empty dir " + moved.delete() + " missing "
        + new File(root, "none").delete());
    System.out.println("delete empty dir " + new File(moved, "d2/d3").delete() + " "
        + new File(moved, "d2").delete() + " " + moved.delete());

    File perm = new File(root, "perm.sh");
    write(perm, "#!/bin/sh\n");
    System.out.println("perm start x " + perm.canExecute());
    System.out.println("setExecutable " + perm.setExecutable(true) + " " + perm.canExecute());
    System.out.println("setExecutable all " + perm.setExecutable(true, false) + " off "
        + perm.setExecutable(false, false) + " " + perm.canExecute());
    System.out.println("setWritable " + perm.setWritable(false) + " setReadable "
        + perm.setReadable(false, false) + " setReadOnly " + perm.setReadOnly());
    System.out.println("restore " + perm.setWritable(true, false) + " "
        + perm.setReadable(true, false));
    System.out.println("missing perms " + new File(root, "none").setReadOnly() + " "
        + new File(root, "none").setWritable(true) + " " + new File(root, "none")
        .setExecutable(true));

    System.out.println("canonical . " + rel(new File("tree/./e1/../b.txt").getCanonicalPath(),
        base));
    System.out.println("canonical missing " + rel(new File("tree/no/../x/y").getCanonicalPath(),
        base));
    System.out.println("canonical dotdot past missing "
        + rel(new File("tree/no/more/../../b.txt").getCanonicalPath(), base));
    System.out.println("canonical root " + new File("/").getCanonicalPath() + " "
        + new File("/..").getCanonicalPath() + " " + new File("/../tmp/..").getCanonicalPath());
    System.out.println("canonical file " + rel(new File("tree//b.txt").getCanonicalFile()
        .getPath(), base));
    try {
      new File("a\u0000b").getCanonicalPath();
    } catch (IOException e) {
      System.out.println("canonical nul: " + e.getMessage());
    }

    File sub = new File(root, "sub");
    System.out.println("mkdirs sub " + sub.mkdirs() + " name " + sub.getName() + " parent "
        + sub.getParent());

    System.out.println("new file in missing dir:");
    try {
      new File(root, "nodir/x").createNewFile();
      System.out.println("  created");
    } catch (IOException e) {
      System.out.println("  " + e.getClass().getName() + ": " + e.getMessage());
    }
    System.out.println("new file on dir " + sub.createNewFile() + " root "
        + new File("/").createNewFile());
    try {
      new File("x\u0000").createNewFile();
    } catch (IOException e) {
      System.out.println("new file nul: " + e.getMessage());
    }

    File temp = File.createTempFile("qtest", null, root);
    System.out.println("temp " + temp.getParent() + " " + temp.getName().startsWith("qtest")
        + " " + temp.getName().endsWith(".tmp") + " " + temp.isFile() + " " + temp.length());
    File temp2 = File.createTempFile("dir/pre", ".suf", root);
    System.out.println("temp2 " + temp2.getName().startsWith("pre") + " "
        + temp2.getName().endsWith(".suf") + " " + digits(temp2.getName().substring(3,
            temp2.getName().length() - 4)) + " " + !temp.equals(temp2));
    try {
      File.createTempFile("ab", null, root);
    } catch (IllegalArgumentException e) {
      System.out.println("short prefix: " + e);
    }
    try {
      File.createTempFile("abc", null, new File(root, "nodir"));
    } catch (IOException e) {
      System.out.println("temp in missing dir: " + e.getMessage());
    }
    File sysTemp = File.createTempFile("qfq", ".x");
    System.out.println("system temp " + sysTemp.getParent().equals(
        System.getProperty("java.io.tmpdir")) + " " + sysTemp.delete());

    File[] roots = File.listRoots();
    System.out.println("roots " + roots.length + " " + roots[0]);
    long total = root.getTotalSpace();
    long free = root.getFreeSpace();
    long usable = root.getUsableSpace();
    System.out.println("space " + (total > 0) + " " + (free <= total) + " " + (usable <= free)
        + " missing " + new File(root, "none").getTotalSpace() + " "
        + new File(root, "none").getFreeSpace() + " " + new File(root, "none")
        .getUsableSpace());
    System.out.println("toURL " + rel(new File(root, "sub").toURL().toString().substring(5),
        base) + " " + rel(b.toURL().toString().substring(5), base));
  }
}
