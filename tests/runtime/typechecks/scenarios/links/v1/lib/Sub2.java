package lib;

public class Sub2 extends Base2 {}
