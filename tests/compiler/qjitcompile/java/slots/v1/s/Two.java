package s;

// First version: no method.
public interface Two {}
