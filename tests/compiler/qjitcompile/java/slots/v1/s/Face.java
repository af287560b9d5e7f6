package s;

// An interface the class of a later request implements.
public interface Face { int act(); }
