package lib;

// A second interface, deeper in the chain, extending the first.
public interface I6 extends I3, Comparable<Object> {}
