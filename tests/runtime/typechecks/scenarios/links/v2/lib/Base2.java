package lib;

// No longer implements I1: Sub2's objects stop being I1s.
public class Base2 {}
