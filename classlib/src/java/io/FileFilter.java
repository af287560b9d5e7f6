package java.io;

/** Chooses the files of a directory's listing. */
@FunctionalInterface
public interface FileFilter {
  boolean accept(File pathname);
}
