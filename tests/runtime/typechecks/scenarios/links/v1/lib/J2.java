package lib;

public interface J2 {}
