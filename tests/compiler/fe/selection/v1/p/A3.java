package p;
public class A3 { }
