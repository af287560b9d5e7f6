package java.nio.file;

/** What a file tree walk does after a visit. */
public enum FileVisitResult {
  CONTINUE, TERMINATE, SKIP_SUBTREE, SKIP_SIBLINGS
}
