package lib;

// Deleted after compilation (gone.txt).
public class GoneException extends RuntimeException {}
