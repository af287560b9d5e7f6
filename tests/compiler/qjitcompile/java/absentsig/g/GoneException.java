package g;

// Removed from the class path before the compilation, like Gone.
public class GoneException extends Exception {
}
