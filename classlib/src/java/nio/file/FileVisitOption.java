package java.nio.file;

/** How a file tree walk treats symbolic links. */
public enum FileVisitOption {
  FOLLOW_LINKS
}
