package q;

// Compiled, then its class file is deleted: Broken's superclass is missing.
public class Gone {}
