package g;

// Removed from the class path before the compilation: the other classes
// name it only in their declarations.
public class Gone {
  public int size;
}
