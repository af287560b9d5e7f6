package lib;

public interface I3 {}
