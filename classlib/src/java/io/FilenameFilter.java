package java.io;

/** Chooses the names of a directory's listing. */
@FunctionalInterface
public interface FilenameFilter {
  boolean accept(File dir, String name);
}
