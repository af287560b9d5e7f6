package app;

// The driver's view of a UsesHolder whichever loader defined it.
public interface Site {
  Object apply(int site);
}
